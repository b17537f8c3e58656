// vintrel for JavaScript: the C library's two questions, from the library compiled to a
// WebAssembly module of some 600 bytes that imports nothing, for Node.js and browsers alike.
// The build writes the module before this text, as WASM_HEX, and the exports after it, once as
// CommonJS and once as an ES module.

const wasm = new WebAssembly.Instance(new WebAssembly.Module(fromHex(WASM_HEX)), {}).exports;
const { is_valid_date: isValid, vintrel } = wasm;

function fromHex(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; ++i) {
        bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    }
    return bytes;
}

// The module has no data and allocates nothing, so memory grown past its own is ours: three
// records for one question, and then three areas of CHUNK records for the arrays' rows.
const CHUNK = 4096;
const ONE = wasm.memory.buffer.byteLength;
const [STARTS, ENDS, TARGETS] = [1, 2, 3].map((i) => ONE + 64 + (i - 1) * 12 * CHUNK);
wasm.memory.grow(Math.ceil((64 + 36 * CHUNK) / 65536));
const heap = new Int32Array(wasm.memory.buffer);

// Writes a { day, month, year } object's fields at the record at byte address `at` when each is
// an integer in the 32-bit range, and says whether they were; any other value makes a date that
// does not exist. A non-object or a missing field is the caller's mistake.
function record(value, name, at) {
    if (typeof value !== 'object' || value === null) {
        throw new TypeError(`${name} must be an object with day, month and year`);
    }
    const day = value.day, month = value.month, year = value.year;
    if (typeof day === 'number' && (day | 0) === day && typeof month === 'number' &&
        (month | 0) === month && typeof year === 'number' && (year | 0) === year) {
        const i = at >> 2;
        heap[i] = day;
        heap[i + 1] = month;
        heap[i + 2] = year;
        return true;
    }
    return present(value, name);
}

// False, the answer for a date whose fields are not all int32 numbers, once every field is
// there. Kept out of record, which then stays small enough for the engine to inline.
function present(value, name) {
    for (const field of ['day', 'month', 'year']) {
        if (!(field in value)) {
            throw new TypeError(`${name}.${field} is missing`);
        }
    }
    return false;
}

// The flag byte from the options: undefined, or an object whose one key may be allowSwap.
function allowSwapOf(options) {
    if (options === undefined) {
        return 0;
    }
    if (typeof options !== 'object' || options === null) {
        throw new TypeError('options must be an object such as { allowSwap: true }');
    }
    for (const key in options) {
        if (key !== 'allowSwap') {
            throw new TypeError(`unknown option '${key}': the one option is allowSwap`);
        }
    }
    return options.allowSwap ? 1 : 0;
}

/** Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647). */
function isValidDate(date) {
    return record(date, 'date', ONE) && isValid(ONE) === 1;
}

/**
 * Whether target lies between start and end, both included, all three valid. A reversed range
 * is refused unless options.allowSwap is truthy; then its bounds are exchanged.
 */
function inRange(start, end, target, options) {
    const flag = allowSwapOf(options);
    const fits = record(start, 'start', ONE) & record(end, 'end', ONE + 12) &
                 record(target, 'target', ONE + 24);
    return fits === 1 && vintrel(ONE, ONE + 12, ONE + 24, flag) === 1;
}

// The number of rows of an Int32Array of day, month, year triples.
function rows(value, name) {
    if (Object.prototype.toString.call(value) !== '[object Int32Array]') {
        throw new TypeError(`${name} must be an Int32Array of day, month, year triples`);
    }
    if (value.length % 3 !== 0) {
        throw new RangeError(`${name} holds ${value.length} numbers, not whole triples`);
    }
    return value.length / 3;
}

/** isValidDate for each day, month, year triple of an Int32Array: a Uint8Array of 0 and 1. */
function isValidDateMany(dates) {
    const count = rows(dates, 'dates');
    const answers = new Uint8Array(count);
    for (let first = 0; first < count; first += CHUNK) {
        const n = Math.min(CHUNK, count - first);
        heap.set(dates.subarray(3 * first, 3 * (first + n)), TARGETS >> 2);
        for (let i = 0, at = TARGETS; i < n; ++i, at += 12) {
            answers[first + i] = isValid(at);
        }
    }
    return answers;
}

// A bound of inRangeMany: one date, written once (stride 0), or a triple for each target.
function bound(value, name, count, area) {
    if (Object.prototype.toString.call(value) === '[object Int32Array]') {
        if (rows(value, name) !== count) {
            throw new RangeError(`${name} holds ${value.length / 3} dates and targets ${count}`);
        }
        return { stride: 12, triples: value, fits: true };
    }
    return { stride: 0, triples: null, fits: record(value, name, area) };
}

/**
 * inRange for each triple of targets, an Int32Array; start and end are each one date or an
 * Int32Array of as many triples. A Uint8Array of 0 and 1.
 */
function inRangeMany(start, end, targets, options) {
    const flag = allowSwapOf(options);
    const count = rows(targets, 'targets');
    const low = bound(start, 'start', count, STARTS);
    const high = bound(end, 'end', count, ENDS);
    const answers = new Uint8Array(count);
    if (!low.fits || !high.fits) {
        return answers;
    }
    const lowStride = low.stride, highStride = high.stride;
    for (let first = 0; first < count; first += CHUNK) {
        const n = Math.min(CHUNK, count - first);
        for (const [triples, area] of [
                 [low.triples, STARTS], [high.triples, ENDS], [targets, TARGETS]]) {
            if (triples !== null) {
                heap.set(triples.subarray(3 * first, 3 * (first + n)), area >> 2);
            }
        }
        for (let i = 0, s = STARTS, e = ENDS, t = TARGETS; i < n;
             ++i, s += lowStride, e += highStride, t += 12) {
            answers[first + i] = vintrel(s, e, t, flag);
        }
    }
    return answers;
}
