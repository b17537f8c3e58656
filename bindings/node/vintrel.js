// vintrel for JavaScript: the C library's two questions, and the same over columns of dates in one
// call, from the library's source compiled to WebAssembly with its column loops, for Node.js and
// browsers alike. The build writes the two modules before this text, WASM_SIMD (with
// WebAssembly's SIMD) and WASM_PLAIN (without), and the exports after it, once as CommonJS and
// once as an ES module.
//
// Every argument is read whole (its getters, a Proxy's traps and the options run then) before
// anything is written into the module's memory, and nothing of the caller's runs from the first
// write to the last read of the answers: typed arrays are recognised and measured through the
// built-in getters, read through views of the package's own and copied by the built-in set, so
// that a subclass, a getter or a Proxy that calls the package again cannot change what a call
// has read or overwrite what it has written.

const TypedArray = Object.getPrototypeOf(Int32Array.prototype);
const uncurry = (f) => Function.prototype.call.bind(f);
const builtin = (name) => uncurry(Object.getOwnPropertyDescriptor(TypedArray, name).get);
const tagOf = builtin(Symbol.toStringTag);
const lengthOf = builtin('length');
const bufferOf = builtin('buffer');
const offsetOf = builtin('byteOffset');
const copyInto = uncurry(TypedArray.set);
const { isView } = ArrayBuffer;
const Int32 = Int32Array, Bytes = Uint8Array;

const isInt32Array = (value) => isView(value) && tagOf(value) === 'Int32Array';

function fromHex(hex) {
    const bytes = new Bytes(hex.length / 2);
    for (let i = 0; i < bytes.length; ++i) {
        bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    }
    return bytes;
}

// The smallest module that uses SIMD: a function that returns i8x16.splat(0). Engines without
// WebAssembly's SIMD do not validate it, and get the plain module.
const SIMD_PROBE = [
    0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b, 3, 2, 1, 0, 0x0a, 8, 1, 6, 0, 0x41,
    0, 0xfd, 0x0f, 0x0b
];

// The module is compiled when the package is loaded. An engine or a page that refuses to compile
// WebAssembly (a Content-Security-Policy whose script-src lacks 'wasm-unsafe-eval') does not stop
// the import: every call then throws an Error that says so.
let wasm = null, refusal = null;
try {
    const simd = WebAssembly.validate(new Bytes(SIMD_PROBE));
    const bytes = fromHex(simd ? WASM_SIMD : WASM_PLAIN);
    wasm = new WebAssembly.Instance(new WebAssembly.Module(bytes), {}).exports;
} catch (error) {
    refusal = error;
}

function refused() {
    const why = refusal instanceof Error ? refusal.message : String(refusal);
    throw new Error(
        `vintrel could not compile its WebAssembly module (${why}). A page whose ` +
            'Content-Security-Policy has a script-src without \'wasm-unsafe-eval\' refuses it: add ' +
            '\'wasm-unsafe-eval\' to that directive.',
        { cause: refusal });
}

const {
    is_valid_date: validOne,
    vintrel: rangeOne,
    vintrel_valid_many: validMany,
    vintrel_in_range_many: rangeMany
} = wasm ?? {};

// Memory grown past the module's own is the package's (the module's stack and data lie below):
// three records for one question; then for the arrays, a description of each of their three
// arguments (start, end, targets, or dates alone), a record for each that is one date, room for
// CHUNK rows of each as rows or columns, and CHUNK answers.
const CHUNK = 4096;
const ONE = wasm === null ? 0 : wasm.memory.buffer.byteLength;
const DESCRIBED = ONE + 36, BOUNDS = DESCRIBED + 108, AREAS = ONE + 256; // areas on 64 bytes
const ANSWERS = AREAS + 3 * 12 * CHUNK;
if (wasm !== null) {
    wasm.memory.grow(Math.ceil((ANSWERS + CHUNK - ONE) / 65536));
}
const memory = wasm === null ? new ArrayBuffer(0) : wasm.memory.buffer;
const heap = new Int32(memory);

// A date given as an object: its fields are read once, here.
function dateObject(value, name) {
    if (typeof value !== 'object' || value === null) {
        throw new TypeError(`${name} must be an object with day, month and year`);
    }
}

const int32 = (v) => typeof v === 'number' && (v | 0) === v;

// Whether a date's fields are all integers in the 32-bit range; any other value makes a date
// that does not exist, so false, once every field is there: a missing one is the caller's
// mistake.
function fits(value, day, month, year, name) {
    if (int32(day) && int32(month) && int32(year)) {
        return true;
    }
    for (const field of ['day', 'month', 'year']) {
        if (!(field in value)) {
            throw new TypeError(`${name}.${field} is missing`);
        }
    }
    return false;
}

// The options each call takes, by name.
const SWAP = ['allowSwap'], OUT = ['out'], SWAP_OUT = ['allowSwap', 'out'];

// The options, read once: undefined, or an object whose keys may be those of known (SWAP, OUT or
// SWAP_OUT). The flag byte, and out as the caller gave it (undefined when absent).
function optionsOf(options, known) {
    if (options === undefined) {
        return { flag: 0, out: undefined };
    }
    if (typeof options !== 'object' || options === null) {
        throw new TypeError(`options must be an object such as { ${known[0]}: ... }`);
    }
    for (const key in options) {
        // Each key compared with the one or two names (a key is never the undefined of a second
        // that known lacks): this runs in every call given options, and costs less than a search.
        if (key !== known[0] && key !== known[1]) {
            const which = known.length === 1 ? `the one option is ${known[0]}`
                                             : `the options are ${known.join(' and ')}`;
            throw new TypeError(`unknown option '${key}': ${which}`);
        }
    }
    return {
        flag: known !== OUT && options.allowSwap ? 1 : 0,
        out: known !== SWAP ? options.out : undefined
    };
}

const allowSwapOf = (options) => optionsOf(options, SWAP).flag;

/** Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647). */
function isValidDate(date) {
    if (wasm === null) {
        refused();
    }
    dateObject(date, 'date');
    const day = date.day, month = date.month, year = date.year;
    if (!fits(date, day, month, year, 'date')) {
        return false;
    }
    const i = ONE >> 2;
    heap[i] = day;
    heap[i + 1] = month;
    heap[i + 2] = year;
    return validOne(ONE) === 1;
}

/**
 * Whether target lies between start and end, both included, all three valid. A reversed range
 * is refused unless options.allowSwap is truthy; then its bounds are exchanged.
 */
function inRange(start, end, target, options) {
    if (wasm === null) {
        refused();
    }
    const flag = allowSwapOf(options);
    dateObject(start, 'start');
    const sd = start.day, sm = start.month, sy = start.year;
    const startFits = fits(start, sd, sm, sy, 'start');
    dateObject(end, 'end');
    const ed = end.day, em = end.month, ey = end.year;
    const endFits = fits(end, ed, em, ey, 'end');
    dateObject(target, 'target');
    const td = target.day, tm = target.month, ty = target.year;
    if (!fits(target, td, tm, ty, 'target') || !startFits || !endFits) {
        return false;
    }
    const i = ONE >> 2;
    heap[i] = sd;
    heap[i + 1] = sm;
    heap[i + 2] = sy;
    heap[i + 3] = ed;
    heap[i + 4] = em;
    heap[i + 5] = ey;
    heap[i + 6] = td;
    heap[i + 7] = tm;
    heap[i + 8] = ty;
    return rangeOne(ONE, ONE + 12, ONE + 24, flag) === 1;
}

// The arrays' dates, read whole before anything is written: rows (an Int32Array of day, month,
// year triples), columns ({ day, month, year }, three Int32Arrays of equal length) or, for a
// bound, one date. An array is kept as its buffer and byte offset, read through the built-in
// getters; the package reads it only through views of its own.
const ROWS = 0, COLUMNS = 1, ONE_DATE = 2;

const SHAPES = 'an Int32Array of day, month, year triples or columns { day, month, year } of ' +
               'Int32Arrays';

const place = (array) => ({ buffer: bufferOf(array), offset: offsetOf(array) });

function datesOf(value, name, oneAllowed) {
    if (isInt32Array(value)) {
        const length = lengthOf(value);
        if (length % 3 !== 0) {
            throw new RangeError(`${name} holds ${length} numbers, not whole triples`);
        }
        return { kind: ROWS, count: length / 3, arrays: [place(value)] };
    }
    const what = oneAllowed ? `one date { day, month, year } or ${SHAPES}` : SHAPES;
    if (typeof value !== 'object' || value === null) {
        throw new TypeError(
            oneAllowed ? `${name} must be an object: ${what}` : `${name} must be ${what}`);
    }
    const fields = [value.day, value.month, value.year];
    const arrays = fields.filter(isInt32Array).length;
    if (arrays === 3) {
        const count = lengthOf(fields[0]);
        for (const k of [1, 2]) {
            if (lengthOf(fields[k]) !== count) {
                throw new RangeError(
                    `${name}.${['day', 'month', 'year'][k]} holds ` +
                    `${lengthOf(fields[k])} values and ${name}.day ${count}: columns must be ` +
                    'of equal length');
            }
        }
        return { kind: COLUMNS, count, arrays: fields.map(place) };
    }
    if (!oneAllowed || fields.some((v) => isView(v))) {
        throw new TypeError(`${name} must be ${what}`);
    }
    // A date whose fields are not all int32 numbers does not exist: day 0 stands for it.
    const exists = fits(value, fields[0], fields[1], fields[2], name);
    return { kind: ONE_DATE, count: 1, fields: exists ? fields : [0, 0, 0] };
}

// A bound of inRangeMany: one date, or an array of one date, which serves every target, or of as
// many dates as the targets.
function boundOf(value, name, count) {
    const bound = datesOf(value, name, true);
    if (bound.kind !== ONE_DATE && bound.count !== count && bound.count !== 1) {
        throw new RangeError(`${name} holds ${bound.count} dates and targets ${count}`);
    }
    if (bound.kind !== ONE_DATE && bound.count === 1 && count !== 1) {
        return { kind: ONE_DATE, count: 1, fields: firstDate(bound) };
    }
    return bound;
}

// The one date of a one-row array, read now through a view of the package's own.
function firstDate(dates) {
    const rows = dates.kind === ROWS, fields = [0, 0, 0];
    for (let k = 0; k < 3; ++k) {
        const array = dates.arrays[rows ? 0 : k];
        fields[k] = new Int32(array.buffer, array.offset + (rows ? 4 * k : 0), 1)[0];
    }
    return fields;
}

// From here to the answers nothing of the caller's runs: plain loops over the package's own
// arrays, and the built-in functions taken when the package loaded.
//
// Where the dates of the k-th argument lie in the package's memory, and how the module finds each
// row's fields there (each field's address, the byte step from row to row, the int32 type),
// written into that argument's description: one date in its record, with step 0; arrays in
// their area, chunk by chunk (see stage).
function describe(dates, k) {
    const one = dates.kind === ONE_DATE, rows = dates.kind === ROWS;
    const first = one ? BOUNDS + 12 * k : AREAS + 12 * CHUNK * k;
    const step = one ? 0 : rows ? 12 : 4, next = one || rows ? 4 : 4 * CHUNK;
    if (one) {
        copyInto(heap, dates.fields, first >> 2);
    }
    const at = (DESCRIBED >> 2) + 9 * k;
    for (let field = 0; field < 3; ++field) {
        heap[at + 3 * field] = first + field * next;
        heap[at + 3 * field + 1] = step;
        heap[at + 3 * field + 2] = 4; // VINTREL_INT32
    }
}

// Copies rows first to first + n of the k-th argument's arrays into its area.
function stage(dates, k, first, n) {
    const area = (AREAS >> 2) + 3 * CHUNK * k, arrays = dates.arrays;
    if (dates.kind === ROWS) {
        copyInto(heap, new Int32(arrays[0].buffer, arrays[0].offset + 12 * first, 3 * n), area);
    } else if (dates.kind === COLUMNS) {
        for (let field = 0; field < 3; ++field) {
            const column = new Int32(arrays[field].buffer, arrays[field].offset + 4 * first, n);
            copyInto(heap, column, area + field * CHUNK);
        }
    }
}

// Where the answers go: a new Uint8Array of count, or the caller's out, a Uint8Array of at least
// count bytes, of which the first count are written (through a view of the package's own) and
// which is returned.
function answersOf(out, count) {
    if (out === undefined) {
        const answers = new Bytes(count);
        return { answers, view: answers };
    }
    if (!isView(out) || tagOf(out) !== 'Uint8Array') {
        throw new TypeError('out must be a Uint8Array of at least one byte for each date');
    }
    const length = lengthOf(out);
    if (length < count) {
        throw new RangeError(`out holds ${length} bytes, fewer than the ${count} dates`);
    }
    return { answers: out, view: new Bytes(bufferOf(out), offsetOf(out), count) };
}

// Describes every argument, then runs the module over each chunk of count rows, the arrays
// copied in first, and gathers the answers, exactly 0 or 1, into answers' view.
function chunked(all, count, { answers, view }, call) {
    for (let k = 0; k < all.length; ++k) {
        describe(all[k], k);
    }
    for (let first = 0; first < count; first += CHUNK) {
        const n = count - first < CHUNK ? count - first : CHUNK;
        for (let k = 0; k < all.length; ++k) {
            stage(all[k], k, first, n);
        }
        call(n);
        copyInto(view, new Bytes(memory, ANSWERS, n), first);
    }
    return answers;
}

/**
 * isValidDate for each date of an Int32Array of triples or of columns { day, month, year } of
 * Int32Arrays: a Uint8Array of 0 and 1, new or options.out.
 */
function isValidDateMany(dates, options) {
    if (wasm === null) {
        refused();
    }
    const { out } = optionsOf(options, OUT);
    const all = [datesOf(dates, 'dates', false)];
    const answers = answersOf(out, all[0].count);
    return chunked(all, all[0].count, answers, (n) => validMany(DESCRIBED, n, ANSWERS));
}

/**
 * inRange for each date of targets (triples or columns); start and end are each one date, or
 * triples or columns of one date or of as many. A Uint8Array of 0 and 1, new or options.out.
 */
function inRangeMany(start, end, targets, options) {
    if (wasm === null) {
        refused();
    }
    const { flag, out } = optionsOf(options, SWAP_OUT);
    const t = datesOf(targets, 'targets', false);
    const all = [boundOf(start, 'start', t.count), boundOf(end, 'end', t.count), t];
    const answers = answersOf(out, t.count);
    return chunked(all, t.count, answers,
        (n) => rangeMany(DESCRIBED, DESCRIBED + 36, DESCRIBED + 72, n, flag, ANSWERS));
}
