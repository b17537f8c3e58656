'use strict';
// The installed vintrel package, as a user requires it. JavaScript's own Date (proleptic
// Gregorian, in UTC) is the oracle for years 1 to 9999.
const test = require('node:test');
const assert = require('node:assert/strict');
const vintrel = require('vintrel');
const { isValidDate, inRange } = vintrel;

function exists(day, month, year) {
    const d = new Date(0);
    d.setUTCFullYear(year, month - 1, day);
    return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day;
}

test('the worked example', () => {
    const late = { day: 15, month: 3, year: 2024 };
    const early = { day: 1, month: 1, year: 2024 };
    const between = { day: 29, month: 2, year: 2024 };
    assert.equal(isValidDate(between), true);
    assert.equal(inRange(late, early, between, { allowSwap: true }), true);
    assert.equal(inRange(late, early, between), false);
    assert.equal(inRange(early, late, between), true);
});

test('calendar edges', () => {
    const cases = [
        [29, 2, 2024, true], [29, 2, 2023, false], [29, 2, 1900, false], [29, 2, 2000, true],
        [31, 4, 2024, false], [31, 12, 2147483647, true], [1, 1, 1, true], [1, 1, 0, false],
        [1, 1, -1, false], [0, 1, 2024, false], [1, 13, 2024, false], [32, 1, 2024, false],
    ];
    for (const [day, month, year, valid] of cases) {
        assert.equal(isValidDate({ day, month, year }), valid, `${day}.${month}.${year}`);
    }
});

test('every day of sampled years agrees with Date', () => {
    for (const year of [1, 4, 100, 1600, 1900, 2000, 2023, 2024, 2100, 9999]) {
        for (let month = 0; month <= 13; ++month) {
            for (let day = 0; day <= 32; ++day) {
                const want = month >= 1 && month <= 12 && day >= 1 && exists(day, month, year);
                assert.equal(isValidDate({ day, month, year }), want, `${day}.${month}.${year}`);
            }
        }
    }
});

test('ranges agree with the order of Date', () => {
    const days = [];
    for (let n = 0; n < 70; n += 7) {
        const d = new Date(Date.UTC(2024, 0, 1 + n));
        days.push({ day: d.getUTCDate(), month: d.getUTCMonth() + 1, year: d.getUTCFullYear(), t: d.getTime() });
    }
    for (const s of days) for (const e of days) for (const t of days) {
        for (const allowSwap of [false, true]) {
            const [lo, hi] = allowSwap && s.t > e.t ? [e.t, s.t] : [s.t, e.t];
            assert.equal(inRange(s, e, t, { allowSwap }), lo <= t.t && t.t <= hi);
        }
    }
});

test('a field that is no 32-bit integer is a date that does not exist', () => {
    const good = { day: 29, month: 2, year: 2024 };
    for (const bad of [
        { ...good, year: 2 ** 32 + 2024 }, { ...good, day: 2 ** 32 + 29 }, { ...good, year: 2 ** 31 },
        { ...good, year: -(2 ** 31) - 1 }, { ...good, day: 29.5 }, { ...good, month: '2' },
        { ...good, year: NaN }, { ...good, year: Infinity }, { ...good, year: 2024n }, { ...good, day: null },
    ]) {
        assert.equal(isValidDate(bad), false, JSON.stringify(bad, (k, v) => typeof v === 'bigint' ? `${v}n` : v));
        assert.equal(inRange(bad, bad, bad, { allowSwap: true }), false);
        assert.equal(inRange(good, good, bad), false);
    }
});

test('allowSwap is any truthy value', () => {
    const args = [{ day: 15, month: 3, year: 2024 }, { day: 1, month: 1, year: 2024 }, { day: 29, month: 2, year: 2024 }];
    for (const flag of [true, 1, 256, 'yes', {}]) assert.equal(inRange(...args, { allowSwap: flag }), true);
    for (const flag of [false, 0, '', null, undefined]) assert.equal(inRange(...args, { allowSwap: flag }), false);
});

test('a missing field or a non-object throws TypeError', () => {
    assert.throws(() => isValidDate({ day: 1, month: 1 }), { name: 'TypeError', message: /date\.year is missing/ });
    assert.throws(() => isValidDate(null), { name: 'TypeError', message: /date must be an object/ });
    assert.throws(() => isValidDate('2024-02-29'), TypeError);
    assert.throws(() => inRange({ day: 1, month: 1, year: 1 }, 5, { day: 1, month: 1, year: 1 }),
        { name: 'TypeError', message: /end must be an object/ });
});

test('import gives the same functions', async () => {
    const esm = await import('vintrel');
    assert.equal(esm.isValidDate, isValidDate);
    assert.equal(esm.inRange, inRange);
    assert.equal(esm.default.inRange, inRange);
});
