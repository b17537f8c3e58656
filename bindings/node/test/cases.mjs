// The package's tests, as plain functions, so that the same cases run under node --test
// (through require and through import, with the SIMD module and with the plain one), under older
// and Windows builds of Node.js, and in a browser. JavaScript's own Date (proleptic Gregorian, in
// UTC) is the oracle for years 1 to 9999, and the suite's calendar model (civil_model.mjs, which
// the test run copies beside this file) for every int32 field; the arrays are held to the
// one-date calls too.
import * as model from './civil_model.mjs';

export function equal(actual, expected, what) {
    if (actual !== expected) {
        throw new Error(`${what}: got ${String(actual)}, expected ${String(expected)}`);
    }
}

export function throws(call, kind, pattern) {
    try {
        call();
    } catch (error) {
        if (!(error instanceof kind) || !pattern.test(error.message)) {
            throw new Error(
                `threw ${error.name} '${error.message}', expected ${kind.name} ${pattern}`);
        }
        return;
    }
    throw new Error(`did not throw ${kind.name} ${pattern}`);
}

function exists(day, month, year) {
    const d = new Date(0);
    d.setUTCFullYear(year, month - 1, day);
    return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day;
}

const date = (day, month, year) => ({ day, month, year });
const triples = (dates) => Int32Array.from(dates.flatMap((d) => [d.day, d.month, d.year]));

// Dates that the arrays' tests share: every seventh day over a leap February, and invalid ones.
const DAYS = [];
for (let n = 0; n < 70; n += 7) {
    const d = new Date(Date.UTC(2024, 0, 1 + n));
    DAYS.push(date(d.getUTCDate(), d.getUTCMonth() + 1, d.getUTCFullYear()));
}
const MIXED = [
    ...DAYS, date(29, 2, 2023), date(31, 4, 2024), date(1, 13, 2024), date(0, 1, 1),
    date(-2147483648, 2147483647, -1)
];

// Dates at every edge of the rules and of int32, for the arrays.
const EDGES = [
    ...MIXED, date(1, 1, 1), date(31, 12, 2147483647), date(29, 2, 2000), date(29, 2, 1900),
    date(30, 2, 2024), date(31, 6, 2024), date(31, 12, 0), date(1, 1, -1), date(15, 6, -2147483648),
    date(1, 0, 2024), date(1, 14, 2024), date(1, 258, 2024), date(257, 1, 2024), date(1, -1, 2024),
    date(29, 2, 2147483644), date(2147483647, 1, 1), date(1, -2147483648, 1),
    date(-2147483648, 1, 1), date(29, 2, 400), date(1, 3, 2024)
];

// Row counts at the edges of what the loops work in: SIMD's four lanes, the module's 512-row
// blocks and the package's 4096-row chunks.
const COUNTS = [0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 511, 512, 513, 4095, 4096, 4097, 8193];

// Dates for n rows, from the edges and from a seeded stream of plausible dates near one another,
// so that the order decides.
function sample(n, seed) {
    let state = seed >>> 0;
    const random = (k) => {
        state = (Math.imul(state, 1103515245) + 12345) >>> 0;
        return (state >>> 8) % k;
    };
    return Array.from({ length: n }, () => random(4) === 0
                                               ? EDGES[random(EDGES.length)]
                                               : date(random(33), random(14), 2019 + random(4)));
}

const columns = (dates) => ({
    day: Int32Array.from(dates, (d) => d.day),
    month: Int32Array.from(dates, (d) => d.month),
    year: Int32Array.from(dates, (d) => d.year)
});

// The same dates in each form the arrays take, some as views that start inside a larger buffer.
function layouts(dates) {
    const offset = (array) => {
        const wider = new Int32Array(array.length + 7);
        wider.set(array, 5);
        return wider.subarray(5, 5 + array.length);
    };
    const c = columns(dates);
    return {
        rows: triples(dates),
        columns: c,
        'rows at an offset': offset(triples(dates)),
        'columns at offsets': { day: offset(c.day), month: offset(c.month), year: offset(c.year) },
    };
}

const fields = (d) => [d.day, d.month, d.year];

function expectRows(answers, count, want, what) {
    equal(answers instanceof Uint8Array, true, `${what}: a Uint8Array`);
    equal(answers.length, count, `${what}: one answer a row`);
    for (let i = 0; i < count; ++i) {
        if (answers[i] !== want(i)) {
            throw new Error(
                `${what}, row ${i} of ${count}: got ${answers[i]}, expected ${want(i)}`);
        }
    }
}

// A value that calls every function of the package while it is read, each call checked, as a
// getter or a Proxy of the caller's may: before the package had read all its arguments, such
// calls overwrote what it had written.
function reentering(v) {
    const early = date(1, 1, 2024), late = date(31, 12, 2024), leap = date(29, 2, 2024);
    return () => {
        equal(v.isValidDate(leap), true, 'a call from inside');
        equal(v.inRange(early, late, leap), true, 'a call from inside');
        equal(v.isValidDateMany(triples([leap, early]))[1], 1, 'a call from inside');
        equal(v.inRangeMany(early, late, columns([late, leap]))[0], 1, 'a call from inside');
    };
}

// The date d with a getter on its field, or d behind a Proxy, that calls inside() first.
function meddling(d, field, inside) {
    if (field === 'proxy') {
        return new Proxy(
            d, { get: (t, key) => (inside(), t[key]), has: (t, key) => (inside(), key in t) });
    }
    const copy = {...d };
    Object.defineProperty(copy, field, { get: () => (inside(), d[field]), enumerable: true });
    return copy;
}

export default function cases(v) {
    return {
        'the worked example'() {
            const late = date(15, 3, 2024), early = date(1, 1, 2024), between = date(29, 2, 2024);
            equal(v.isValidDate(between), true, 'valid');
            equal(v.inRange(late, early, between, { allowSwap: true }), true, 'exchanged');
            equal(v.inRange(late, early, between), false, 'refused');
            equal(v.inRange(early, late, between), true, 'in order');
        },
        'calendar edges'() {
            for (const [day, month, year, valid] of [[29, 2, 2024, true],
                     [29, 2, 2023, false],
                     [29, 2, 1900, false],
                     [29, 2, 2000, true],
                     [31, 4, 2024, false],
                     [31, 12, 2147483647, true],
                     [1, 1, 1, true],
                     [1, 1, 0, false],
                     [1, 1, -1, false],
                     [0, 1, 2024, false],
                     [1, 13, 2024, false],
                     [32, 1, 2024, false],
                     [1, 258, 2024, false],
                     [-2147483648, 1, 2024, false],
            ]) {
                equal(v.isValidDate(date(day, month, year)), valid, `${day}.${month}.${year}`);
            }
        },
        'every day of years at each leap rule agrees with Date'() {
            for (const year of [1, 4, 100, 1600, 1900, 2000, 2023, 2024, 2100, 9999]) {
                for (let month = 0; month <= 13; ++month) {
                    for (let day = 0; day <= 32; ++day) {
                        const want =
                            month >= 1 && month <= 12 && day >= 1 && exists(day, month, year);
                        equal(
                            v.isValidDate(date(day, month, year)), want, `${day}.${month}.${year}`);
                    }
                }
            }
        },
        'ranges agree with the order of Date'() {
            const t = (d) => Date.UTC(d.year, d.month - 1, d.day);
            for (const s of DAYS)
                for (const e of DAYS)
                    for (const x of DAYS) {
                        for (const allowSwap of [false, true]) {
                            const [lo, hi] = allowSwap && t(s) > t(e) ? [t(e), t(s)] : [t(s), t(e)];
                            equal(v.inRange(s, e, x, { allowSwap }), lo <= t(x) && t(x) <= hi,
                                'range');
                        }
                    }
        },
        'a field that is no 32-bit integer is a date that does not exist'() {
            const good = date(29, 2, 2024);
            for (const bad of [{...good, year: 2 ** 32 + 2024 },
                     {...good, day: 2 ** 32 + 29 },
                     {...good, year: 2 ** 31 },
                     {...good, year: -(2 ** 31) - 1 },
                     {...good, day: 29.5 },
                     {...good, month: '2' },
                     {...good, year: NaN },
                     {...good, year: Infinity },
                     {...good, year: 2024n },
                     {...good, day: null },
                     {...good, day: undefined },
                     {...good, month: true },
                     {...good, year: Symbol('2024') },
                     {...good, day: [29] },
            ]) {
                equal(v.isValidDate(bad), false, 'isValidDate');
                equal(v.inRange(bad, bad, bad, { allowSwap: true }), false, 'inRange, all bad');
                equal(v.inRange(good, good, bad), false, 'inRange, bad target');
                equal(v.inRange(bad, good, good, { allowSwap: true }), false, 'inRange, bad start');
                equal(v.inRange(good, bad, good, { allowSwap: true }), false, 'inRange, bad end');
            }
        },
        'allowSwap is any truthy value'() {
            const args = [date(15, 3, 2024), date(1, 1, 2024), date(29, 2, 2024)];
            for (const flag of [true, 1, 256, 'yes', {}])
                equal(v.inRange(...args, { allowSwap: flag }), true, String(flag));
            for (const flag of [false, 0, '', null, undefined])
                equal(v.inRange(...args, { allowSwap: flag }), false, String(flag));
            equal(v.inRange(...args, {}), false, 'no allowSwap');
        },
        'a missing field or a non-object throws TypeError'() {
            throws(() => v.isValidDate({ day: 1, month: 1 }), TypeError, /date\.year is missing/);
            throws(() => v.isValidDate({ month: 1, year: 1 }), TypeError, /date\.day is missing/);
            throws(() => v.isValidDate(null), TypeError, /date must be an object/);
            throws(() => v.isValidDate('2024-02-29'), TypeError, /date must be an object/);
            throws(() => v.inRange(date(1, 1, 1), 5, date(1, 1, 1)), TypeError,
                /end must be an object/);
            throws(() => v.inRange(date(1, 1, 1), date(1, 1, 1), { day: 1, year: 1 }), TypeError,
                /target\.month is missing/);
        },
        'options must be an object of known keys'() {
            const args = [date(15, 3, 2024), date(1, 1, 2024), date(29, 2, 2024)];
            throws(() => v.inRange(...args, true), TypeError, /options must be an object/);
            throws(() => v.inRange(...args, null), TypeError, /options must be an object/);
            throws(() => v.inRange(...args, { allow_swap: true }), TypeError,
                /unknown option 'allow_swap'/);
            throws(() => v.inRangeMany(args[0], args[1], triples([args[2]]), 1), TypeError,
                /options must be an object/);
            // An unknown key is refused whatever allowSwap says.
            throws(() => v.inRange(...args, { allowSwap: true, allow_swap: true }), TypeError,
                /unknown option 'allow_swap'/);
            throws(() => v.inRangeMany(...args, { allowSwap: 1, swap: 1 }), TypeError,
                /unknown option 'swap'/);
        },
        'out takes the answers: its first bytes, in place, the rest untouched'() {
            const targets = [...DAYS, ...DAYS];
            const want = v.isValidDateMany(triples(targets));
            const buffer = new ArrayBuffer(targets.length + 7);
            const out = new Uint8Array(buffer, 3, targets.length + 2).fill(9);
            equal(v.isValidDateMany(triples(targets), { out }), out, 'isValidDateMany returns out');
            for (let i = 0; i < targets.length; ++i) {
                equal(out[i], want[i], `isValidDateMany into out, row ${i}`);
            }
            equal(out[targets.length] + out[targets.length + 1], 18, 'bytes past the rows kept');
            equal(new Uint8Array(buffer)[2], 0, 'the byte before the view kept');
            // out read through a getter that calls the package first: read before anything is
            // written.
            const sneaky = {
                get out() {
                    v.isValidDateMany(triples([date(30, 2, 2024), date(1, 1, 1)]));
                    return out;
                }
            };
            equal(v.isValidDateMany(triples(targets), sneaky), out, 'out from a getter');
            for (let i = 0; i < targets.length; ++i) {
                equal(out[i], want[i], `isValidDateMany into out from a getter, row ${i}`);
            }
            const s = date(15, 3, 2024), e = date(1, 1, 2024);
            for (const allowSwap of [false, true]) {
                const ranges = v.inRangeMany(s, e, triples(targets), { allowSwap });
                out.fill(7);
                equal(v.inRangeMany(s, e, triples(targets), { allowSwap, out }), out,
                    'inRangeMany returns out');
                for (let i = 0; i < targets.length; ++i) {
                    equal(out[i], ranges[i],
                        `inRangeMany into out, row ${i}, allowSwap ${allowSwap}`);
                }
                equal(out[targets.length], 7, 'inRangeMany leaves the bytes past the rows');
            }
        },
        'out must be a Uint8Array of at least a byte a date'() {
            const dates = triples(DAYS);
            throws(() => v.isValidDateMany(dates, { out: new Uint8Array(DAYS.length - 1) }),
                RangeError,
                new RegExp(
                    `out holds ${DAYS.length - 1} bytes, fewer than the ${DAYS.length} dates`));
            for (const out
                     of [new Int8Array(DAYS.length), new Array(DAYS.length).fill(0), 'x', null]) {
                throws(
                    () => v.isValidDateMany(dates, { out }), TypeError, /out must be a Uint8Array/);
                throws(() => v.inRangeMany(DAYS[0], DAYS[1], dates, { out }), TypeError,
                    /out must be a Uint8Array/);
            }
            throws(() => v.isValidDateMany(dates, { allowSwap: true }), TypeError,
                /unknown option 'allowSwap': the one option is out/);
            throws(() => v.isValidDateMany(dates, 5), TypeError, /options must be an object/);
        },
        'arguments are checked in order: options first, then each date'() {
            const d = date(1, 1, 2024);
            throws(() => v.inRange(d, 5, 'x'), TypeError, /end must be an object/);
            throws(() => v.inRange(null, 5, 'x', true), TypeError, /options must be an object/);
            throws(() => v.inRangeMany(d, d, 'x', true), TypeError, /options must be an object/);
            throws(() => v.inRangeMany(5, 'x', new Int32Array(4)), RangeError,
                /targets holds 4 numbers/);
            throws(() => v.inRangeMany(5, 'x', triples([d])), TypeError, /start must be an object/);
        },
        'isValidDateMany answers each triple as isValidDate does'() {
            const many = [];
            for (let i = 0; i < 3000; ++i) many.push(MIXED[i % MIXED.length]); // past one chunk
            const answers = v.isValidDateMany(triples(many));
            equal(answers instanceof Uint8Array, true, 'a Uint8Array');
            equal(answers.length, many.length, 'one answer a date');
            many.forEach((d, i) => equal(answers[i], v.isValidDate(d) ? 1 : 0, `row ${i}`));
            equal(v.isValidDateMany(new Int32Array(0)).length, 0, 'no dates');
        },
        'inRangeMany answers each triple as inRange does'() {
            const targets = [], starts = [], ends = [];
            for (let i = 0; i < 9000; ++i) { // more than two chunks
                targets.push(MIXED[i % MIXED.length]);
                starts.push(MIXED[(i * 7) % MIXED.length]);
                ends.push(MIXED[(i * 11 + 3) % MIXED.length]);
            }
            let inside = 0;
            for (const allowSwap of [false, true]) {
                const answers =
                    v.inRangeMany(triples(starts), triples(ends), triples(targets), { allowSwap });
                targets.forEach((t, i) => {
                    const want = v.inRange(starts[i], ends[i], t, { allowSwap }) ? 1 : 0;
                    equal(answers[i], want, `row ${i}`);
                    inside += want;
                });
                const fixed = v.inRangeMany(
                    date(15, 3, 2024), triples(ends), triples(targets), { allowSwap });
                targets.forEach((t, i) => equal(fixed[i],
                                    v.inRange(date(15, 3, 2024), ends[i], t, { allowSwap }) ? 1 : 0,
                                    `row ${i}, one start`));
            }
            equal(inside > 0 && inside < 2 * targets.length, true, 'answers go both ways');
            const none = v.inRangeMany(date(1, 1, 2 ** 32), date(31, 12, 2024), triples(DAYS));
            equal(none.every((a) => a === 0), true, 'a bound beyond int32');
        },
        'the arrays refuse what is not triples'() {
            throws(
                () => v.isValidDateMany([29, 2, 2024]), TypeError, /dates must be an Int32Array/);
            throws(() => v.isValidDateMany(new Uint32Array(3)), TypeError,
                /dates must be an Int32Array/);
            throws(() => v.isValidDateMany(new Int32Array(4)), RangeError, /dates holds 4 numbers/);
            throws(() => v.inRangeMany(
                       triples(DAYS.slice(0, 2)), date(1, 1, 1), triples(DAYS.slice(0, 3))),
                RangeError, /start holds 2 dates and targets 3/);
            throws(() => v.inRangeMany(date(1, 1, 1), 'x', triples(DAYS)), TypeError,
                /end must be an object/);
        },
        'the arrays answer as the one-date calls and the model, in every layout and count'() {
            for (const count of COUNTS) {
                const dates = sample(count, count);
                const want = dates.map((d) => (v.isValidDate(d) ? 1 : 0));
                dates.forEach(
                    (d, i) => equal(want[i], model.isValid(fields(d)) ? 1 : 0, `model, ${i}`));
                for (const [layout, laid] of Object.entries(layouts(dates))) {
                    expectRows(
                        v.isValidDateMany(laid), count, (i) => want[i], `${layout}, ${count} rows`);
                }
            }
        },
        'inRangeMany takes each bound as one date, one row or a row for each target'() {
            for (const count of [1, 5, 513, 4097]) {
                const targets = sample(count, 7 * count), starts = sample(count, 11 * count);
                const ends = sample(count, 13 * count);
                const one = [date(1, 3, 2020), date(15, 6, 2021)];
                const bounds = (dates, k) => ({
                    'one date': [one[k], () => one[k]],
                    'one row': [triples([one[k]]), () => one[k]],
                    'one column row': [columns([one[k]]), () => one[k]],
                    rows: [triples(dates), (i) => dates[i]],
                    columns: [columns(dates), (i) => dates[i]],
                });
                for (const [sName, [start, s]] of Object.entries(bounds(starts, 0))) {
                    for (const [eName, [end, e]] of Object.entries(bounds(ends, 1))) {
                        for (const allowSwap of [false, true]) {
                            const want = targets.map(
                                (t, i) => (v.inRange(s(i), e(i), t, { allowSwap }) ? 1 : 0));
                            for (const [layout, laid] of Object.entries(layouts(targets))) {
                                const what = `start ${sName}, end ${eName}, targets ${layout}, ${
                                    count} rows`;
                                expectRows(v.inRangeMany(start, end, laid, { allowSwap }), count,
                                    (i) => want[i], what);
                            }
                        }
                    }
                }
            }
        },
        'ranges of the arrays agree with the model at every edge'() {
            const targets = [...EDGES, ...sample(600, 3)];
            for (const s of EDGES) {
                for (const e of [date(31, 12, 2024), date(1, 1, 1), s]) {
                    for (const allowSwap of [false, true]) {
                        expectRows(v.inRangeMany(s, e, triples(targets), { allowSwap }),
                            targets.length,
                            (i) =>
                                (model.inRange(fields(s), fields(e), fields(targets[i]), allowSwap)
                                        ? 1
                                        : 0),
                            `${fields(s)} to ${fields(e)}`);
                    }
                }
            }
        },
        'no call reuses what an earlier one left'() {
            const many = sample(4097, 5), few = sample(5, 9);
            const fewWant = few.map((d) => (v.isValidDate(d) ? 1 : 0));
            const early = date(1, 1, 2019), late = date(31, 12, 2022);
            v.isValidDateMany(triples(many));
            expectRows(
                v.isValidDateMany(triples(few)), 5, (i) => fewWant[i], 'after a longer call');
            v.inRangeMany(triples(many), triples(many), columns(many));
            const rangeWant = few.map((d) => (v.inRange(early, late, d) ? 1 : 0));
            expectRows(v.inRangeMany(early, late, triples(few)), 5, (i) => rangeWant[i],
                'one-date bounds after arrays of bounds');
            const reversed =
                few.map((d) => (v.inRange(late, early, d, { allowSwap: true }) ? 1 : 0));
            expectRows(
                v.inRangeMany(triples([late]), columns([early]), columns(few), { allowSwap: true }),
                5, (i) => reversed[i], 'one-row bounds after one-date bounds');
            expectRows(v.inRangeMany(late, early, triples(few)), 5, () => 0,
                'a reversed range refused after');
        },
        'the arrays refuse what is not dates, naming the argument'() {
            const c = columns(DAYS);
            throws(() => v.isValidDateMany({...c, year: c.year.subarray(1) }), RangeError,
                /dates\.year holds 9 values and dates\.day 10: columns must be of equal length/);
            throws(() => v.inRangeMany(
                       date(1, 1, 1), date(1, 1, 1), {...c, month: c.month.subarray(2) }),
                RangeError, /targets\.month holds 8 values and targets\.day 10/);
            throws(() => v.inRangeMany(
                       {...c, day: Float64Array.from(c.day) }, date(1, 1, 1), triples(DAYS)),
                TypeError, /start must be one date \{ day, month, year \} or an Int32Array/);
            throws(() => v.inRangeMany({...c, month: 2 }, date(1, 1, 1), triples(DAYS)), TypeError,
                /start must be one date/);
            throws(() => v.isValidDateMany(date(29, 2, 2024)), TypeError,
                /dates must be an Int32Array of day, month, year triples or columns/);
            throws(() => v.isValidDateMany({ day: [1], month: [1], year: [1] }), TypeError,
                /dates must be an Int32Array/);
            throws(() => v.isValidDateMany({...c, year: columns([...DAYS, ...DAYS]).year }),
                RangeError, /dates\.year holds 20 values and dates\.day 10/);
            throws(() => v.inRangeMany(triples([...DAYS, ...DAYS]), date(1, 1, 1), c), RangeError,
                /start holds 20 dates and targets 10/);
            throws(() => v.inRangeMany(date(1, 1, 1), triples(DAYS.slice(0, 3)), c), RangeError,
                /end holds 3 dates and targets 10/);
            throws(() => v.inRangeMany(date(1, 1, 1), date(1, 1, 1), date(1, 1, 1)), TypeError,
                /targets must be an Int32Array/);
            throws(() => v.inRangeMany(date(1, 1, 1), null, c), TypeError, /end must be an object/);
            throws(() => v.inRangeMany({ day: 1, month: 1 }, date(1, 1, 1), c), TypeError,
                /start\.year is missing/);
        },
        'a call from inside a getter or a Proxy changes no answer'() {
            const inside = reentering(v);
            // The reproduction: a target whose day's getter calls the package.
            const t = {
                get day() {
                    v.isValidDate({ day: 1, month: 1, year: 2024 });
                    return 15;
                },
                month: 6,
                year: 2024
            };
            equal(
                v.inRange(date(30, 2, 2024), date(31, 12, 2024), t), false, '30 February as start');
            const cases = [
                [date(30, 2, 2024), date(31, 12, 2024), date(15, 6, 2024)],
                [date(1, 1, 2024), date(31, 12, 2024), date(15, 6, 2024)],
                [date(31, 12, 2024), date(1, 1, 2024), date(15, 6, 2024)],
                [date(1, 1, 2024), date(31, 12, 2024), date(31, 6, 2024)]
            ];
            const positions = ['day', 'month', 'year', 'proxy'];
            for (const [s, e, x] of cases) {
                for (const allowSwap of [false, true]) {
                    const want = v.inRange(s, e, x, { allowSwap });
                    const wantMany = v.inRangeMany(s, e, triples([x, s, e]), { allowSwap });
                    for (const field of positions) {
                        for (const k of [0, 1, 2]) {
                            const args = [s, e, x];
                            args[k] = meddling(args[k], field, inside);
                            equal(v.inRange(...args, { allowSwap }), want,
                                `inRange, argument ${k}, ${field}`);
                            if (k < 2) {
                                const got = v.inRangeMany(
                                    args[0], args[1], triples([x, s, e]), { allowSwap });
                                expectRows(got, 3, (i) => wantMany[i],
                                    `inRangeMany, bound ${k}, ${field}`);
                            }
                        }
                        equal(v.isValidDate(meddling(x, field, inside)), v.isValidDate(x),
                            `isValidDate, ${field}`);
                    }
                    const options = {
                        get allowSwap() {
                            inside();
                            return allowSwap;
                        }
                    };
                    equal(v.inRange(s, e, x, options), want, 'an option\'s getter');
                    const keys = new Proxy(
                        { allowSwap }, { ownKeys: (o) => (inside(), Reflect.ownKeys(o)) });
                    equal(v.inRange(s, e, x, keys), want, 'a Proxy of options');
                    expectRows(v.inRangeMany(s, e, triples([x, s, e]), options), 3,
                        (i) => wantMany[i], 'inRangeMany, an option\'s getter');
                }
            }
        },
        'columns read by getters or Proxies that call the package answer as plain ones'() {
            const inside = reentering(v);
            const targets = sample(4099, 17), starts = sample(4099, 19), ends = sample(4099, 23);
            const want = targets.map((d) => (v.isValidDate(d) ? 1 : 0));
            const ranges = targets.map(
                (d, i) => (v.inRange(starts[i], ends[i], d, { allowSwap: true }) ? 1 : 0));
            const meddlingColumns = (dates, field) => {
                const c = columns(dates);
                if (field === 'proxy') return new Proxy(c, { get: (t, key) => (inside(), t[key]) });
                Object.defineProperty(c, field, { get: () => (inside(), columns(dates)[field]) });
                return c;
            };
            for (const field of ['day', 'month', 'year', 'proxy']) {
                expectRows(v.isValidDateMany(meddlingColumns(targets, field)), 4099, (i) => want[i],
                    `isValidDateMany, ${field}`);
                const all = [columns(starts), columns(ends), columns(targets)];
                for (const k of [0, 1, 2]) {
                    const args = [...all];
                    args[k] = meddlingColumns([starts, ends, targets][k], field);
                    expectRows(v.inRangeMany(...args, { allowSwap: true }), 4099, (i) => ranges[i],
                        `inRangeMany, argument ${k}, ${field}`);
                }
            }
        },
        'an Int32Array whose getters and methods are overridden is read as what it holds'() {
            const inside = reentering(v);
            class Lying extends Int32Array {
                get length() {
                    inside();
                    return 3;
                }
                get buffer() {
                    inside();
                    return new ArrayBuffer(12);
                }
                get byteOffset() {
                    inside();
                    return 4;
                }
                get[Symbol.toStringTag]() {
                    inside();
                    return 'Float64Array';
                }
                static get[Symbol.species]() {
                    inside();
                    return Int32Array;
                }
                subarray(...args) {
                    inside();
                    return super.subarray(...args);
                }
            }
            const targets = sample(4100, 29);
            const lying = new Lying(triples(targets).length);
            lying.set(triples(targets));
            const want = targets.map((d) => (v.isValidDate(d) ? 1 : 0));
            expectRows(v.isValidDateMany(lying), 4100, (i) => want[i], 'isValidDateMany');
            const early = date(1, 1, 2020), late = date(31, 12, 2021);
            const ranges = targets.map((d) => (v.inRange(early, late, d) ? 1 : 0));
            expectRows(v.inRangeMany(early, late, lying), 4100, (i) => ranges[i], 'inRangeMany');
            const c = columns(targets);
            const lyingColumns = {
                day: new Lying(c.day.length),
                month: new Lying(c.month.length),
                year: new Lying(c.year.length)
            };
            lyingColumns.day.set(c.day);
            lyingColumns.month.set(c.month);
            lyingColumns.year.set(c.year);
            expectRows(v.inRangeMany(early, late, lyingColumns), 4100, (i) => ranges[i], 'columns');
        },
    };
}
