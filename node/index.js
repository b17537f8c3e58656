'use strict';
// vintrel for Node.js: the C library's two questions through koffi, with the declarations right
// (records by value, one-byte results and flag) and JavaScript values checked before they
// cross, so that nothing is wrapped into 32 bits.
const path = require('path');
const koffi = require('koffi');

const target = `${process.platform}-${process.arch}`;
const file = process.platform === 'win32' ? 'vintrel.dll' : 'libvintrel.so.1';
let lib;
try {
    lib = koffi.load(path.join(__dirname, 'prebuilds', target, file));
} catch (error) {
    throw new Error(`vintrel has no library for ${target}: ${error.message}`);
}
const DateRecord = koffi.struct('vintrel_Date', { day: 'int32_t', month: 'int32_t', year: 'int32_t' });
const isValid = lib.func('uint8_t is_valid_date(vintrel_Date date)');
const inRangeC = lib.func('uint8_t vintrel(vintrel_Date start, vintrel_Date end, vintrel_Date target, uint8_t allow_swap)');

// The record for a { day, month, year } object, or null when a field is no 32-bit integer
// (a date that does not exist). A missing field or a non-object is the caller's mistake. What
// koffi itself makes of a number beyond int32 is the processor's conversion (INT32_MIN on
// x86-64, the nearest end of the range on AArch64, where 2^31 would read as year 2147483647),
// so the range is checked here.
function record(value, name) {
    if (typeof value !== 'object' || value === null) {
        throw new TypeError(`${name} must be an object with day, month and year`);
    }
    let fits = true;
    for (const field of ['day', 'month', 'year']) {
        if (!(field in value)) {
            throw new TypeError(`${name}.${field} is missing`);
        }
        const n = value[field];
        fits = fits && Number.isInteger(n) && n >= -2147483648 && n <= 2147483647;
    }
    return fits ? { day: value.day, month: value.month, year: value.year } : null;
}

/** Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647). */
function isValidDate(date) {
    const r = record(date, 'date');
    return r !== null && isValid(r) !== 0;
}

/** Whether target lies between start and end, both included, all three valid. A reversed range
 * is refused unless allowSwap is truthy; then its bounds are exchanged. */
function inRange(start, end, target, { allowSwap = false } = {}) {
    const records = [record(start, 'start'), record(end, 'end'), record(target, 'target')];
    if (records.includes(null)) {
        return false;
    }
    return inRangeC(...records, allowSwap ? 1 : 0) !== 0;
}

module.exports = { isValidDate, inRange };
