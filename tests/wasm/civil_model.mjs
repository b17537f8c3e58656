// The independent model of the calendar that tests/civil_model.hpp describes, in JavaScript: a
// date is valid when numbering its day from 1 January of year 1, and mapping that number back
// to a date, gives the same date. It counts days, never tests divisibility or month lengths.
// Day numbers of any int32 fields stay below 2^53, so doubles hold them exactly.
const floorDiv = (a, b) => Math.floor(a / b);

function daysBeforeYear(y) {
    const n = y - 1;
    return 365 * n + floorDiv(n, 4) - floorDiv(n, 100) + floorDiv(n, 400);
}

const isLeap = (y) => daysBeforeYear(y + 1) - daysBeforeYear(y) === 366;
const DAYS_BEFORE_MONTH = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365];

export function dayNumber(day, month, year) {
    const carry = floorDiv(month - 1, 12);
    const y = year + carry, m = month - 12 * carry;
    return daysBeforeYear(y) + DAYS_BEFORE_MONTH[m - 1] + (m > 2 && isLeap(y) ? 1 : 0) + day - 1;
}

function fromDayNumber(n) {
    let y = 400 * floorDiv(n, 146097) + 1;
    y += Math.trunc((n - daysBeforeYear(y)) / 366);
    while (daysBeforeYear(y + 1) <= n) ++y;
    const dayOfYear = n - daysBeforeYear(y), leapDay = isLeap(y) ? 1 : 0;
    let m = 12;
    while (DAYS_BEFORE_MONTH[m - 1] + (m > 2 ? leapDay : 0) > dayOfYear) --m;
    return [dayOfYear - DAYS_BEFORE_MONTH[m - 1] - (m > 2 ? leapDay : 0) + 1, m, y];
}

export function isValid([day, month, year]) {
    if (year < 1) return false;
    const [d, m, y] = fromDayNumber(dayNumber(day, month, year));
    return d === day && m === month && y === year;
}

export function inRange(start, end, target, allowSwap) {
    if (!isValid(start) || !isValid(end) || !isValid(target)) return false;
    let low = dayNumber(...start), high = dayNumber(...end);
    if (low > high) {
        if (!allowSwap) return false;
        [low, high] = [high, low];
    }
    const n = dayNumber(...target);
    return low <= n && n <= high;
}

// Facts any calendar shows, so that a fault in the model cannot hide a fault of the library's.
const facts = [
    dayNumber(1, 1, 1) === 0, dayNumber(1, 1, 1970) === 719162,
    dayNumber(1, 3, 2000) - dayNumber(28, 2, 2000) === 2,
    dayNumber(1, 3, 1900) - dayNumber(28, 2, 1900) === 1, daysBeforeYear(401) === 146097,
    isValid([31, 12, 2147483647]), !isValid([29, 2, 2147483647]), !isValid([31, 4, 2024])
];
if (facts.includes(false)) throw new Error('the calendar model contradicts the calendar');
