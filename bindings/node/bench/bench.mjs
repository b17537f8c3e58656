// The package against the check a JavaScript programmer writes without it, in one run: a
// Date.UTC round trip for validity, and for a range that on each date, then the times compared,
// exchanged when allowed. Each figure is the median of R passes over the same N mixed dates, in
// nanoseconds per date; each ratio the median of the package's time over the plain check's in
// passes that alternate, so that both meet the same machine. Two more rows bound what the module
// itself costs: the same call into it made directly, and into a module that does nothing (the
// call floor), which no form of the library's code, a lane form in SIMD included, can go below.
//   node bench.mjs [N] [R]      (from a folder where the package is installed)
import {createRequire} from 'node:module';
import * as vintrel from 'vintrel';

const [N = 100000, R = 7] = process.argv.slice(2).map(Number);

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
const hex = readFileSync(wasmHex, 'utf8').match(/const WASM_HEX = '([0-9a-f]+)'/)[1];
const bytes = Uint8Array.from(hex.match(/../g).map((b) => parseInt(b, 16)));
const direct = new WebAssembly.Instance(new WebAssembly.Module(bytes), {}).exports;
const FLOOR = Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x09, 0x01, 0x60,
    0x04, 0x7f, 0x7f, 0x7f, 0x7f, 0x01, 0x7f, 0x03, 0x02, 0x01, 0x00, 0x05, 0x03, 0x01, 0x00, 0x02,
    0x07, 0x11, 0x02, 0x04, 0x6e, 0x6f, 0x6f, 0x70, 0x00, 0x00, 0x06, 0x6d, 0x65, 0x6d, 0x6f, 0x72,
    0x79, 0x02, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x00, 0x0b);
const floor = new WebAssembly.Instance(new WebAssembly.Module(FLOOR), {}).exports;
const rawCall = (exports, fn) => {
    const heap = new Int32Array(exports.memory.buffer), at = exports.memory.buffer.byteLength - 64;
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
        'isValidDateMany, per date', () => { sink += vintrel.isValidDateMany(dateTriples)[0]; },
        each((i) => plainIsValid(dates[i]))
    ],
    [
        'inRangeMany, per date',
        () => { sink += vintrel.inRangeMany(startTriples, endTriples, dateTriples, swap)[0]; },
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
const time = (run) => {
    const t = process.hrtime.bigint();
    run();
    return Number(process.hrtime.bigint() - t) / N;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
// Every path warmed up first.
for (const [, ours, theirs] of rows) {
    ours();
    theirs();
}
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
    console.log(`${name.padEnd(38)} ${median(a).toFixed(1).padStart(9)} ${
        median(b).toFixed(1).padStart(9)} ${ratio.toFixed(3).padStart(7)}x`);
}
if (sink < 0) console.log(sink);
