// The WebAssembly module as JavaScript loads it, against the suite's own tables (read from the
// C++ tests, so that they are written once), the independent calendar model, and the library
// built natively on sampled questions. Every result is checked whole: exactly 0 or 1.
//   VINTREL_WASM=vintrel.wasm VINTREL_NATIVE_ANSWERS=native_answers VINTREL_SOURCE_DIR=...
//   [VINTREL_QUESTIONS=10000000] node --test module_test.mjs
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import test from 'node:test';

import * as model from './civil_model.mjs';
import {questions} from './questions.mjs';

const env = process.env;
const QUESTIONS = Number(env.VINTREL_QUESTIONS ?? 1e7);
const module = new WebAssembly.Module(readFileSync(env.VINTREL_WASM));
const { exports } = new WebAssembly.Instance(module, {});

// The caller's records go above everything the module owns: it has no data and allocates
// nothing, so memory grown past its own is the caller's.
const base = exports.memory.buffer.byteLength;
exports.memory.grow(1);
const fields = new Int32Array(exports.memory.buffer, base, 9);
const [START, END, TARGET] = [base, base + 12, base + 24];

function valid(date) {
    fields.set(date, 6);
    return exports.is_valid_date(TARGET);
}

function inRange(start, end, target, flag) {
    fields.set(start, 0);
    fields.set(end, 3);
    fields.set(target, 6);
    return exports.vintrel(START, END, TARGET, flag);
}

test('exports the two functions and the memory, and imports nothing', () => {
    const exported = WebAssembly.Module.exports(module).map((e) => `${e.kind} ${e.name}`).sort();
    assert.deepEqual(exported, ['function is_valid_date', 'function vintrel', 'memory memory']);
    assert.deepEqual(WebAssembly.Module.imports(module), []);
    assert.equal(exports.vintrel.length, 4); // three records by address, and the flag
    assert.equal(exports.is_valid_date.length, 1);
});

// The C++ suite's tables, read from its sources: rows of Date literals and answers.
const CONSTANTS = {
    kMin: -2147483648,
    kMax: 2147483647,
    INT32_MIN: -2147483648,
    INT32_MAX: 2147483647
};
const value = (text) =>
    text.split('+')
        .map((t) => t.trim())
        .reduce((sum, t) => sum + (t in CONSTANTS ? CONSTANTS[t] : Number(t)), 0);
const source = (name) => readFileSync(join(env.VINTREL_SOURCE_DIR, 'tests', 'unit', name), 'utf8');
const NUMBER = String.raw`\s*(-?[\w]+(?:\s*\+\s*\w+)*)\s*`;
const DATE = String.raw`(?:d\(|\{)${NUMBER},${NUMBER},${NUMBER}[)}]`;

function rows(text, pattern) {
    return [...text.matchAll(new RegExp(pattern, 'g'))];
}

test('the suite\'s tables of single dates', () => {
    const calendar = source('calendar_test.cpp');
    const fieldRows = rows(calendar, String.raw`\{${DATE},\s*(true|false)\}`);
    const leapRows = rows(calendar, String.raw`\{\s*(\w+),\s*(true|false)\}`)
                         .filter((r) => /^(\d+|kMax)$/.test(r[1]));
    assert.ok(fieldRows.length >= 20 && leapRows.length >= 10, 'the tables were not found');
    for (const [, day, month, year, expected] of fieldRows) {
        const date = [value(day), value(month), value(year)];
        assert.equal(valid(date), Number(expected === 'true'), `${date}`);
        assert.equal(model.isValid(date), expected === 'true', `model: ${date}`);
    }
    for (const [, year, leap] of leapRows) {
        assert.equal(valid([29, 2, value(year)]), Number(leap === 'true'), `29.2.${year}`);
        for (const flag of [0, 1]) {
            const day = [29, 2, value(year)];
            assert.equal(inRange(day, day, day, flag), Number(leap === 'true'), `29.2.${year}`);
        }
    }
});

test('the suite\'s tables of ranges', () => {
    const range = source('range_test.cpp');
    const found = rows(range,
        String.raw`\{"([^"]+)",\s*${DATE},\s*${DATE},\s*${DATE},\s*(true|false),\s*(true|false)\}`);
    assert.ok(found.length >= 20, 'the range tables were not found');
    for (const row of found) {
        const [what, ...rest] = row.slice(1);
        const [start, end, target] = [0, 3, 6].map((i) => rest.slice(i, i + 3).map(value));
        const [flag, expected] = [rest[9] === 'true' ? 1 : 0, rest[10] === 'true'];
        assert.equal(inRange(start, end, target, flag), Number(expected), what);
        assert.equal(model.inRange(start, end, target, flag), expected, `model: ${what}`);
    }
});

test('every edge of every field, against the model', () => {
    const edges = [
        -2147483648, -1, 0, 1, 2, 11, 12, 13, 28, 29, 30, 31, 32, 255, 256, 257, 258, 65538,
        2147483647
    ];
    const years = [
        -2147483648, -400, -1, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 2100, 2400, 2147483600,
        2147483644, 2147483647
    ];
    let checked = 0;
    for (const year of years) {
        for (const month of [...edges, 3, 4, 5, 6, 7, 8, 9, 10]) {
            for (const day of edges) {
                const date = [day, month, year];
                const want = model.isValid(date);
                assert.equal(valid(date), Number(want), `${date}`);
                assert.equal(inRange(date, date, date, 1), Number(want), `${date} as a range`);
                ++checked;
            }
        }
    }
    assert.ok(checked > 8000);
});

test('the leap day of every year in spans across the range, through both functions', () => {
    const spans = [[1, 2500], [2147480000, 2147483647]];
    for (const [first, last] of spans) {
        for (let year = first; year <= last; ++year) {
            for (const day of [[28, 2, year], [29, 2, year], [1, 3, year]]) {
                const want = Number(model.isValid(day));
                assert.equal(valid(day), want, `${day}`);
                assert.equal(inRange(day, day, day, year & 1), want, `${day} as a range`);
            }
        }
    }
});

test(`${QUESTIONS} sampled questions answer as the native library does`, () => {
    const seed = 0x5EED;
    const native = spawnSync(env.VINTREL_NATIVE_ANSWERS, [String(seed), String(QUESTIONS)],
        { maxBuffer: QUESTIONS + 1024 });
    assert.equal(native.status, 0, String(native.stderr));
    const answers = native.stdout;
    assert.equal(answers.length, QUESTIONS);
    const next = questions(seed);
    let inside = 0;
    for (let i = 0; i < QUESTIONS; ++i) {
        const q = next();
        const got = inRange(q.start, q.end, q.target, q.flag);
        const gotValid = exports.is_valid_date(TARGET);
        if (got !== (answers[i] & 1) || gotValid !== answers[i] >> 1) {
            assert.fail(`question ${i}: vintrel(${q.start}, ${q.end}, ${q.target}, ${q.flag}) ` +
                        `gives ${got} and is_valid_date(target) ${gotValid}; natively ` +
                        `${answers[i] & 1} and ${answers[i] >> 1}`);
        }
        // The model too, on the first of them (it is slower).
        if (i < 100000) {
            assert.equal(got, Number(model.inRange(q.start, q.end, q.target, q.flag !== 0)),
                `question ${i} against the model`);
        }
        inside += got;
    }
    assert.ok(inside > QUESTIONS / 20, `only ${inside} questions answered true`);
});
