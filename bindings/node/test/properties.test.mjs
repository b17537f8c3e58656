// Properties of the installed package, for both its modules (the SIMD one as Node.js loads it, and
// the plain one as an engine without SIMD gets it), checked by fast-check on generated inputs:
// every function against the suite's calendar model (civil_model.mjs) and the arrays against the
// one-date calls, in every layout, across the modules' vector and block edges and the package's
// chunks; and 10^7 random rows (VINTREL_ROWS) of the sampled questions that the WebAssembly
// module's own test asks (questions.mjs), in every layout.
//   VINTREL_FAST_CHECK=.../fast-check/lib/fast-check.js [VINTREL_ROWS=10000000] node
//   properties.test.mjs
import test from 'node:test';
import {pathToFileURL} from 'node:url';

import * as model from './civil_model.mjs';
import {load} from './load.mjs';
import {questions} from './questions.mjs';

const fc = await import(pathToFileURL(process.env.VINTREL_FAST_CHECK).href);
const ROWS = Number(process.env.VINTREL_ROWS ?? 1e7);
const packages = {
    simd: await load('import'),
    plain: await load('plain')
};

const INT32 = {
    min: -2147483648,
    max: 2147483647
};
const field = (edges) => fc.oneof(fc.integer(INT32), fc.constantFrom(...edges));
const EDGE_DAYS = [-1, 0, 1, 28, 29, 30, 31, 32, 255, 256, 257];
const EDGE_MONTHS = [-1, 0, 1, 2, 3, 4, 6, 9, 11, 12, 13, 14, 16, 258];
const EDGE_YEARS = [
    -2147483648, -400, -1, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 2100, 2147483644, 2147483647
];
// Any int32 fields, the edges of each, and dates near one another, so that the order decides.
const dates = fc.oneof(
    fc.record({ day: field(EDGE_DAYS), month: field(EDGE_MONTHS), year: field(EDGE_YEARS) }),
    fc.record({
        day: fc.integer({ min: 0, max: 32 }),
        month: fc.integer({ min: 0, max: 13 }),
        year: fc.integer({ min: 2019, max: 2022 })
    }));
const fieldsOf = (d) => [d.day, d.month, d.year];

// Row counts around SIMD's lanes, the 512-row blocks and the 4096-row chunks.
const counts = fc.oneof(fc.integer({ min: 0, max: 40 }),
    fc.constantFrom(511, 512, 513, 1023, 1025, 4095, 4096, 4097, 8191, 8193, 12289));

// n dates from a seed: fast-check picks the count, the seed and a few of the dates; the rest
// repeat from those, so that long arrays cost little to generate.
const arrays =
    fc.record(
          { count: counts, some: fc.array(dates, { minLength: 1, maxLength: 24 }), seed: fc.nat() })
        .map(({ count, some, seed }) =>
                 Array.from({ length: count }, (_, i) => some[(i * 7 + seed) % some.length]));

// The dates laid out as the arrays take them: rows or columns, each maybe a view at an offset
// inside a wider buffer.
const layouts = fc.record({ columns: fc.boolean(), offset: fc.integer({ min: 0, max: 5 }) });
function laid(list, { columns, offset }) {
    const n = list.length;
    if (columns) {
        const view = () => new Int32Array(n + offset + 3).fill(-7).subarray(offset, offset + n);
        const c = { day: view(), month: view(), year: view() };
        for (let i = 0; i < n; ++i) {
            c.day[i] = list[i].day;
            c.month[i] = list[i].month;
            c.year[i] = list[i].year;
        }
        return c;
    }
    const rows = new Int32Array(3 * n + offset + 3).fill(-7).subarray(offset, offset + 3 * n);
    for (let i = 0; i < n; ++i) {
        rows[3 * i] = list[i].day;
        rows[3 * i + 1] = list[i].month;
        rows[3 * i + 2] = list[i].year;
    }
    return rows;
}

function sameRows(answers, want, what) {
    if (!(answers instanceof Uint8Array) || answers.length !== want.length) {
        throw new Error(`${what}: ${answers.length} answers for ${want.length} rows`);
    }
    want.forEach((w, i) => {
        if (answers[i] !== w)
            throw new Error(`${what}: row ${i} gives ${answers[i]}, expected ${w}`);
    });
}

const bit = (yes) => (yes ? 1 : 0);
const runs = {
    numRuns: 300
};

for (const [name, { vintrel: v, modules }] of Object.entries(packages)) {
    test(`the ${name} module is the one loaded`, () => {
        if (modules.join() !== name) throw new Error(`loaded ${modules.join()}`);
    });

    test(`isValidDate and inRange answer as the model (${name})`, () => {
        fc.assert(fc.property(dates, (d) => v.isValidDate(d) === model.isValid(fieldsOf(d))),
            { numRuns: 5000 });
        fc.assert(fc.property(dates, dates, dates, fc.boolean(),
                      (s, e, t, allowSwap) =>
                          v.inRange(s, e, t, { allowSwap }) ===
                          model.inRange(fieldsOf(s), fieldsOf(e), fieldsOf(t), allowSwap)),
            { numRuns: 5000 });
    });

    test(`a number that is no int32 makes a date that does not exist (${name})`, () => {
        const beyond = fc.oneof(fc.double({ noInteger: true }),
            fc.constantFrom(NaN, Infinity, 2 ** 31, -(2 ** 31) - 1, 2 ** 32 + 2, 2 ** 53),
            fc.integer({ min: 2 ** 31, max: 2 ** 40 }));
        fc.assert(
            fc.property(dates, beyond, fc.constantFrom('day', 'month', 'year'), (d, x, key) => {
                const bad = {...d, [key]: x };
                return !v.isValidDate(bad) && !v.inRange(bad, bad, bad, { allowSwap: true }) &&
                       v.inRangeMany(bad, { day: 31, month: 12, year: 2147483647 },
                           laid([d], { columns: false, offset: 0 }))[0] === 0;
            }), runs);
    });

    test(`isValidDateMany answers each row as isValidDate (${name})`, () => {
        fc.assert(fc.property(arrays, layouts, (list, layout) => {
            sameRows(v.isValidDateMany(laid(list, layout)), list.map((d) => bit(v.isValidDate(d))),
                `${list.length} rows, ${JSON.stringify(layout)}`);
        }), runs);
    });

    test(
        `inRangeMany answers each row as inRange, whatever form each bound takes (${name})`, () => {
            const bound =
                fc.oneof(fc.constant('one date'), fc.constant('one row'), fc.constant('rows'));
            fc.assert(
                fc.property(arrays, dates, dates, bound, bound, layouts, layouts, layouts,
                    fc.boolean(), fc.nat(),
                    (targets, s, e, sForm, eForm, sLayout, eLayout, tLayout, allowSwap, shift) => {
                        const n = targets.length;
                        const per = (d, k) => Array.from({ length: n },
                            (_, i) =>
                                (i + k + shift) % 3 === 0 ? d : targets[(i * 5 + k + shift) % n]);
                        const starts = per(s, 1), ends = per(e, 2);
                        const form = (kind, d, all, layout) =>
                            kind === 'one date'  ? [d, () => d]
                            : kind === 'one row' ? [laid([d], layout), () => d]
                                                 : [laid(all, layout), (i) => all[i]];
                        const [start, sAt] = form(sForm, s, starts, sLayout);
                        const [end, eAt] = form(eForm, e, ends, eLayout);
                        const want =
                            targets.map((t, i) => bit(v.inRange(sAt(i), eAt(i), t, { allowSwap })));
                        sameRows(v.inRangeMany(start, end, laid(targets, tLayout), { allowSwap }),
                            want, `${n} rows, start ${sForm}, end ${eForm}`);
                    }),
                runs);
        });

    test(`a call never answers from what an earlier one left (${name})`, () => {
        const call =
            fc.record({ list: arrays, layout: layouts, valid: fc.boolean(), s: dates, e: dates });
        fc.assert(fc.property(fc.array(call, { minLength: 2, maxLength: 6 }), (calls) => {
            for (const { list, layout, valid, s, e } of calls) {
                const got = valid ? v.isValidDateMany(laid(list, layout))
                                  : v.inRangeMany(s, e, laid(list, layout), { allowSwap: true });
                sameRows(got,
                    list.map((t) => bit(valid ? v.isValidDate(t)
                                              : v.inRange(s, e, t, { allowSwap: true }))),
                    `${list.length} rows`);
            }
        }), { numRuns: 100 });
    });
}

// The arrays' answers for a batch of rows, against the one-date calls for each row.
function checkBatch(v, rows, cols, done) {
    const n = rows[0].length / 3;
    const s0 = { day: rows[0][0], month: rows[0][1], year: rows[0][2] };
    const e0 = { day: rows[1][0], month: rows[1][1], year: rows[1][2] };
    const swap = { allowSwap: true };
    // Each array call, and which of the one-date calls each of its rows must give.
    const arrays = [
        ['valid rows', v.isValidDateMany(rows[2]), 0],
        ['valid columns', v.isValidDateMany(cols[2]), 0],
        ['ranges of rows', v.inRangeMany(rows[0], rows[1], rows[2], swap), 1],
        ['ranges of columns', v.inRangeMany(cols[0], cols[1], cols[2], swap), 1],
        ['refused ranges of rows and columns', v.inRangeMany(rows[0], cols[1], rows[2]), 2],
        ['one-date bounds, rows', v.inRangeMany(s0, e0, rows[2], swap), 3],
        ['one-date bounds, columns', v.inRangeMany(s0, e0, cols[2]), 4],
    ];
    const s = { day: 0, month: 0, year: 0 }, e = {...s }, t = {...s };
    const want = new Uint8Array(5);
    const counted = [0, 0];
    for (let i = 0; i < n; ++i) {
        const a = rows[0], b = rows[1], c = rows[2], j = 3 * i;
        s.day = a[j];
        s.month = a[j + 1];
        s.year = a[j + 2];
        e.day = b[j];
        e.month = b[j + 1];
        e.year = b[j + 2];
        t.day = c[j];
        t.month = c[j + 1];
        t.year = c[j + 2];
        want[0] = bit(v.isValidDate(t));
        want[1] = bit(v.inRange(s, e, t, swap));
        want[2] = bit(v.inRange(s, e, t));
        want[3] = bit(v.inRange(s0, e0, t, swap));
        want[4] = bit(v.inRange(s0, e0, t));
        for (let k = 0; k < arrays.length; ++k) {
            if (arrays[k][1][i] !== want[arrays[k][2]]) {
                throw new Error(
                    `${arrays[k][0]}, row ${done + i}: ${arrays[k][1][i]}, expected ` +
                    `${want[arrays[k][2]]} (${fieldsOf(s)} ${fieldsOf(e)} ${fieldsOf(t)})`);
            }
        }
        counted[0] += want[0];
        counted[1] += want[1];
    }
    return counted;
}

test(`${ROWS} random rows answer as the one-date calls, in every layout, in both modules`, () => {
    const next = questions(0xC0FFEE);
    const BATCH = 1 << 20;
    let valid = 0, inside = 0;
    for (let done = 0; done < ROWS; done += BATCH) {
        const n = Math.min(BATCH, ROWS - done);
        const rows = [0, 1, 2].map(() => new Int32Array(3 * n));
        const cols = [0, 1, 2].map(
            () => ({ day: new Int32Array(n), month: new Int32Array(n), year: new Int32Array(n) }));
        for (let i = 0; i < n; ++i) {
            const q = next(), dates = [q.start, q.end, q.target];
            for (let k = 0; k < 3; ++k) {
                const d = dates[k], r = rows[k], c = cols[k];
                r[3 * i] = c.day[i] = d[0];
                r[3 * i + 1] = c.month[i] = d[1];
                r[3 * i + 2] = c.year[i] = d[2];
            }
        }
        for (const { vintrel: v } of Object.values(packages)) {
            const [yes, within] = checkBatch(v, rows, cols, done);
            valid += yes;
            inside += within;
        }
    }
    if (inside < ROWS / 50 || valid < ROWS / 4 || valid === 2 * ROWS) {
        throw new Error(`too few answers go each way: ${inside} in range, ${valid} valid`);
    }
});
