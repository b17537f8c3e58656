// The package's tests, as plain functions, so that the same cases run under node --test
// (through require and through import), under older and Windows builds of Node.js, and in a
// browser. JavaScript's own Date (proleptic Gregorian, in UTC) is the oracle for years 1 to
// 9999; the library's whole range is checked by its own suite.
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
            const edges = [
                [29, 2, 2024, true], [29, 2, 2023, false], [29, 2, 1900, false],
                [29, 2, 2000, true], [31, 4, 2024, false], [31, 12, 2147483647, true],
                [1, 1, 1, true], [1, 1, 0, false], [1, 1, -1, false], [0, 1, 2024, false],
                [1, 13, 2024, false], [32, 1, 2024, false], [1, 258, 2024, false],
                [-2147483648, 1, 2024, false]
            ];
            for (const [day, month, year, valid] of edges) {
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
            for (const s of DAYS) {
                for (const e of DAYS) {
                    const [low, high] = [t(s), t(e)];
                    for (const x of DAYS) {
                        equal(v.inRange(s, e, x), low <= t(x) && t(x) <= high, 'as given');
                        equal(v.inRange(s, e, x, { allowSwap: true }),
                            Math.min(low, high) <= t(x) && t(x) <= Math.max(low, high), 'swapped');
                    }
                }
            }
        },
        'a field that is no 32-bit integer is a date that does not exist'() {
            const good = date(29, 2, 2024);
            // A field of the good date, and what it is set to.
            const spoilt = [
                ['year', 2 ** 32 + 2024], ['day', 2 ** 32 + 29], ['year', 2 ** 31],
                ['year', -(2 ** 31) - 1], ['day', 29.5], ['month', '2'], ['year', NaN],
                ['year', Infinity], ['year', 2024n], ['day', null], ['day', undefined],
                ['month', true], ['year', Symbol('2024')], ['day', [29]]
            ];
            for (const [field, value] of spoilt) {
                const bad = Object.assign(date(29, 2, 2024), { [field]: value });
                equal(v.isValidDate(bad), false, 'isValidDate');
                equal(v.inRange(bad, bad, bad, { allowSwap: true }), false, 'inRange, all bad');
                equal(v.inRange(good, good, bad), false, 'inRange, bad target');
                equal(v.inRange(bad, good, good, { allowSwap: true }), false, 'inRange, bad start');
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
    };
}
