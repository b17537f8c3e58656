// The package against the checks a JavaScript programmer writes without it, in one run.
//
// One date at a time: a Date.UTC round trip for validity, and for a range that on each date, then
// the times compared, exchanged when allowed. Each figure is the median of R passes over the same
// N mixed dates, in nanoseconds per date; each ratio the median of the package's time over the
// plain check's in passes that alternate, so that both meet the same machine. Two more rows bound
// what the module itself costs: the same call into it made directly, and into a module that does
// nothing (the call floor).
//
// Arrays: the same N dates as an Int32Array of triples (rows) and as three Int32Arrays
// (columns), through the SIMD module and through the plain one (the package as an engine without
// SIMD loads it), each against two contenders in alternating passes: dst.set of the same input
// into an array of its size (the floor: what copying the input costs, as every call must), and
// the plain loop a JavaScript programmer writes inline over the same arrays (which must agree).
//   node bench.mjs [N] [R]      (from a folder where the package is installed, with load.mjs)
import {createRequire} from 'node:module';

import {load} from './load.mjs';

const [N = 100000, R = 7] = process.argv.slice(2).map(Number);
const { vintrel } = await load('import');
const { vintrel: plainModule, modules } = await load('plain');
if (modules.join() !== 'plain') throw new Error(`the plain module was not loaded: ${modules}`);

function plainIsValid({ day, month, year }) {
    const time = new Date(Date.UTC(year, month - 1, day));
    return time.getUTCFullYear() === year && time.getUTCMonth() === month - 1 &&
           time.getUTCDate() === day;
}

function plainInRange(start, end, target, { allowSwap = false } = {}) {
    if (!plainIsValid(start) || !plainIsValid(end) || !plainIsValid(target)) return false;
    let low = Date.UTC(start.year, start.month - 1, start.day);
    let high = Date.UTC(end.year, end.month - 1, end.day);
    if (low > high) {
        if (!allowSwap) return false;
        [low, high] = [high, low];
    }
    const t = Date.UTC(target.year, target.month - 1, target.day);
    return low <= t && t <= high;
}

let seed = 2024;
const random = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return seed % n;
};
function mixedDate() {
    const kind = random(10), year = 1900 + random(201);
    if (kind < 7) return { day: 1 + random(28), month: 1 + random(12), year };
    if (kind === 7) return { day: 29, month: 2, year };
    if (kind === 8) return { day: 31, month: [4, 6, 9, 11][random(4)], year };
    return { day: [0, 32][random(2)], month: [0, 1, 13][random(3)], year };
}
const dates = Array.from({ length: N }, mixedDate);
const starts = Array.from({ length: N }, mixedDate);
const ends = Array.from({ length: N }, mixedDate);
const triples = (ds) => Int32Array.from(ds.flatMap((d) => [d.day, d.month, d.year]));
const [dateTriples, startTriples, endTriples] = [dates, starts, ends].map(triples);
const swap = {
    allowSwap: true
};

// Both sides give the same answers, or the comparison means nothing.
for (let i = 0; i < N; ++i) {
    if (vintrel.isValidDate(dates[i]) !== plainIsValid(dates[i]) ||
        vintrel.inRange(starts[i], ends[i], dates[i], swap) !==
            plainInRange(starts[i], ends[i], dates[i], swap)) {
        throw new Error(`the package and the plain check disagree on row ${i}`);
    }
}

// The module called directly, and the call floor: a module of one function of the same shape
// that answers 0, hand-assembled here.
const wasmHex =
    createRequire(import.meta.url).resolve('vintrel').replace(/index\.cjs$/, 'index.mjs');
const { readFileSync } = await import('node:fs');
const hex = readFileSync(wasmHex, 'utf8').match(/const WASM_SIMD = '([0-9a-f]+)'/)[1];
const bytes = Uint8Array.from(hex.match(/../g).map((b) => parseInt(b, 16)));
const direct = new WebAssembly.Instance(new WebAssembly.Module(bytes), {}).exports;
const floor =
    new WebAssembly
        .Instance(new WebAssembly.Module(Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00,
                      0x00, 0x01, 0x09, 0x01, 0x60, 0x04, 0x7f, 0x7f, 0x7f, 0x7f, 0x01, 0x7f, 0x03,
                      0x02, 0x01, 0x00, 0x05, 0x03, 0x01, 0x00, 0x02, 0x07, 0x11, 0x02, 0x04, 0x6e,
                      0x6f, 0x6f, 0x70, 0x00, 0x00, 0x06, 0x6d, 0x65, 0x6d, 0x6f, 0x72, 0x79, 0x02,
                      0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x00, 0x0b)),
            {})
        .exports;
const rawCall = (exports, fn) => {
    const at = exports.memory.buffer.byteLength;
    exports.memory.grow(1);
    const heap = new Int32Array(exports.memory.buffer);
    const i = at >> 2;
    return (s, e, t) => {
        heap[i] = s.day;
        heap[i + 1] = s.month;
        heap[i + 2] = s.year;
        heap[i + 3] = e.day;
        heap[i + 4] = e.month;
        heap[i + 5] = e.year;
        heap[i + 6] = t.day;
        heap[i + 7] = t.month;
        heap[i + 8] = t.year;
        return fn(at, at + 12, at + 24, 1);
    };
};
const directCall = rawCall(direct, direct.vintrel), floorCall = rawCall(floor, floor.noop);

let sink = 0;
const each = (f) => () => {
    for (let i = 0; i < N; ++i) sink += f(i) ? 1 : 0;
};
const time = (run) => {
    const t = process.hrtime.bigint();
    run();
    return Number(process.hrtime.bigint() - t) / N;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const rows = [
    [
        'isValidDate', each((i) => vintrel.isValidDate(dates[i])),
        each((i) => plainIsValid(dates[i]))
    ],
    [
        'inRange', each((i) => vintrel.inRange(starts[i], ends[i], dates[i], swap)),
        each((i) => plainInRange(starts[i], ends[i], dates[i], swap))
    ],
    [
        'vintrel, the module called directly',
        each((i) => directCall(starts[i], ends[i], dates[i])),
        each((i) => plainInRange(starts[i], ends[i], dates[i], swap))
    ],
    [
        'a module that does nothing', each((i) => floorCall(starts[i], ends[i], dates[i])),
        each((i) => plainInRange(starts[i], ends[i], dates[i], swap))
    ],
];
for (const [, ours, theirs] of rows) {
    ours();
    theirs();
} // warm up every path first
console.log(
    `${N} mixed dates, medians of ${R} alternating passes, ${process.version}; ns per date`);
console.log(
    `${''.padEnd(38)} ${'vintrel'.padStart(9)} ${'plain'.padStart(9)} ${'ratio'.padStart(8)}`);
for (const [name, ours, theirs] of rows) {
    const a = [], b = [];
    for (let r = 0; r < R; ++r) {
        a.push(time(ours));
        b.push(time(theirs));
    }
    const ratio = median(a.map((x, k) => x / b[k]));
    console.log(`${name.padEnd(38)} ${median(a).toFixed(2).padStart(9)} ${
        median(b).toFixed(2).padStart(9)} ${ratio.toFixed(3).padStart(7)}x`);
}

// The arrays. The inline loops: the leap rule and month lengths as a programmer writes them,
// and for a range each date's order as year, month, day (one bound pair for every row, as the
// package's ranges row takes them).
const columnsOf = (triples) => ({
    day: triples.filter((_, j) => j % 3 === 0),
    month: triples.filter((_, j) => j % 3 === 1),
    year: triples.filter((_, j) => j % 3 === 2)
});
const dateColumns = columnsOf(dateTriples);
const low = {
    day: 1,
    month: 3,
    year: 1950
},
      high = {
          day: 31,
          month: 10,
          year: 2060
      };
const inlineValid = (out, day, month, year, at, step) => {
    for (let i = 0, j = at; i < N; ++i, j += step) {
        const d = day[j], m = month[j], y = year[j];
        const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
        const length = m === 2                                     ? (leap ? 29 : 28)
                       : m === 4 || m === 6 || m === 9 || m === 11 ? 30
                                                                   : 31;
        out[i] = y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= length ? 1 : 0;
    }
    return out;
};
const lowKey = (low.year * 16 + low.month) * 32 + low.day,
      highKey = (high.year * 16 + high.month) * 32 + high.day;
const inlineRange = (out, day, month, year, at, step) => {
    inlineValid(out, day, month, year, at, step);
    for (let i = 0, j = at; i < N; ++i, j += step) {
        const key = (year[j] * 16 + month[j]) * 32 + day[j];
        out[i] = out[i] & (lowKey <= key && key <= highKey ? 1 : 0);
    }
    return out;
};
const out = new Uint8Array(N);
const layouts = {
    rows: [
        dateTriples,
        (f) => f(out, dateTriples, dateTriples.subarray(1), dateTriples.subarray(2), 0, 3)
    ],
    columns:
        [dateColumns, (f) => f(out, dateColumns.day, dateColumns.month, dateColumns.year, 0, 1)],
};
const copies = {
    rows: new Int32Array(3 * N),
    columns: [0, 1, 2].map(() => new Int32Array(N))
};
const copy = {
    rows: () => copies.rows.set(dateTriples),
    columns: () => {
        copies.columns[0].set(dateColumns.day);
        copies.columns[1].set(dateColumns.month);
        copies.columns[2].set(dateColumns.year);
    }
};
const table = [];
for (const [moduleName, v] of [['SIMD', vintrel], ['plain', plainModule]]) {
    for (const [layout, [input, inline]] of Object.entries(layouts)) {
        const valid = () => v.isValidDateMany(input),
              range = () => v.inRangeMany(low, high, input, swap);
        // The same into answers of the caller's, as the inline loops and dst.set write theirs.
        const mine = new Uint8Array(N);
        const validOut = () => v.isValidDateMany(input, { out: mine }),
              rangeOut = () => v.inRangeMany(low, high, input, {...swap, out: mine });
        // The inline loops must give the package's answers, or the comparison means nothing.
        if (valid().join() !== inline(inlineValid).join() ||
            range().join() !== inline(inlineRange).join() || validOut().join() !== valid().join() ||
            rangeOut().join() !== range().join()) {
            throw new Error(
                `the inline loop and the package disagree (${layout}, ${moduleName} module)`);
        }
        for (const [name, call, into, loop] of [['isValidDateMany', valid, validOut, inlineValid],
                 ['inRangeMany', range, rangeOut, inlineRange]]) {
            const what = `${layout}, ${moduleName} module`, floor = copy[layout];
            table.push([`${name}, ${what}`, call, floor, () => inline(loop)]);
            table.push([`${name}, ${what}, into out`, into, floor, () => inline(loop)]);
        }
    }
}
console.log(
    `\n${N} dates (${3 * N} int32) in one call, medians of ${R} alternating passes; ns per date`);
const heads = [['vintrel', 8], ['dst.set', 8], ['ratio', 7], ['inline', 8], ['ratio', 7]];
console.log(`${''.padEnd(50)} ${heads.map(([head, width]) => head.padStart(width)).join(' ')}`);
for (const [, ours, floor, loop] of table) {
    ours();
    floor();
    loop();
}
for (const [name, ours, floor, loop] of table) {
    const a = [], b = [], c = [];
    for (let r = 0; r < R; ++r) {
        a.push(time(ours));
        b.push(time(floor));
        c.push(time(loop));
    }
    const toFloor = median(a.map((x, k) => x / b[k])), toLoop = median(a.map((x, k) => x / c[k]));
    console.log(`${name.padEnd(50)} ${median(a).toFixed(2).padStart(8)} ${
        median(b).toFixed(2).padStart(8)} ${toFloor.toFixed(2).padStart(6)}x ${
        median(c).toFixed(2).padStart(8)} ${toLoop.toFixed(3).padStart(6)}x`);
}
// What every call that returns a new array of N answers pays before the module's loop: the
// answers' allocation, and writing its pages the first time.
const fresh = [];
for (let r = 0; r < R; ++r) fresh.push(time(() => { sink += new Uint8Array(N).fill(1)[0]; }));
console.log(`${'a new Uint8Array(N), filled'.padEnd(50)} ${median(fresh).toFixed(2).padStart(8)}`);
if (sink < 0) console.log(sink);
