// A mutation campaign on vintrel.js: each mutant is one small fault written into the package's
// source (a bound off by one, a check dropped, an argument read at the wrong time), built into
// the package's two entries as make_package.cmake builds them, installed into a folder of its
// own and run through the package's Node.js tests (node.test.mjs through require, import and the
// plain module, properties.test.mjs on ROWS random rows, and with CHROMIUM the browser's pages).
// A mutant is killed when a test fails or runs past the time limit; every survivor is printed,
// to be shown equivalent or to get a test.
//   node mutants.mjs SOURCE_DIR PACKAGE_DIR WORK FAST_CHECK [ROWS [JOBS [CHROMIUM]]]
// PACKAGE_DIR is the staged package that make_package.cmake laid out (index.cjs, index.mjs, ...).
import {execFile} from 'node:child_process';
import {cpSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {availableParallelism} from 'node:os';
import {join} from 'node:path';

const [source, staged, work, fastCheck, rows = '200000', jobs = String(availableParallelism()),
    chromium] = process.argv.slice(2);
const body = readFileSync(join(source, 'bindings/node/vintrel.js'), 'utf8');

// [what the fault is, text of vintrel.js, what it becomes]: each text stands once in the source.
const MUTANTS = [
    [
        'fromHex reads one byte short', 'i < bytes.length; ++i) {\n        bytes[i] = parseInt',
        'i < bytes.length - 1; ++i) {\n        bytes[i] = parseInt'
    ],
    ['fromHex reads hex digits from the wrong place', 'hex.substr(2 * i, 2)', 'hex.substr(i, 2)'],
    [
        'SIMD never detected', 'const simd = WebAssembly.validate(new Bytes(SIMD_PROBE));',
        'const simd = false;'
    ],
    [
        'SIMD always assumed', 'const simd = WebAssembly.validate(new Bytes(SIMD_PROBE));',
        'const simd = true;'
    ],
    ['the modules exchanged', 'simd ? WASM_SIMD : WASM_PLAIN', 'simd ? WASM_PLAIN : WASM_SIMD'],
    ['the refused compile thrown at import', '    refusal = error;\n', '    throw error;\n'],
    [
        'the refusal is the engine\'s own error, which names no directive',
        '    const why = refusal instanceof Error',
        '    throw refusal;\n    const why = refusal instanceof Error'
    ],
    [
        'isValidDate answers without the module when it was refused',
        'function isValidDate(date) {\n    if (wasm === null) {\n        refused();\n    }',
        'function isValidDate(date) {'
    ],
    [
        'inRangeMany answers without the module when it was refused',
        'function inRangeMany(start, end, targets, options) {\n    if (wasm === null) {\n        refused();\n    }',
        'function inRangeMany(start, end, targets, options) {'
    ],
    ['the arrays\' areas overlap the one-date records', 'AREAS = ONE + 256;', 'AREAS = ONE + 24;'],
    [
        'the answers overlap the targets\' area', 'const ANSWERS = AREAS + 3 * 12 * CHUNK;',
        'const ANSWERS = AREAS + 2 * 12 * CHUNK;'
    ],
    [
        'too little memory grown', 'Math.ceil((ANSWERS + CHUNK - ONE) / 65536)',
        'Math.floor((ANSWERS - ONE) / 65536)'
    ],
    [
        'null taken for a date',
        'typeof value !== \'object\' || value === null) {\n        throw new TypeError(`${name} must be an object with day',
        'typeof value !== \'object\') {\n        throw new TypeError(`${name} must be an object with day'
    ],
    [
        'a fraction taken as int32', 'typeof v === \'number\' && (v | 0) === v',
        'typeof v === \'number\' && Math.trunc(v) === v'
    ],
    [
        'numbers wrapped into 32 bits', 'typeof v === \'number\' && (v | 0) === v',
        'typeof v === \'number\''
    ],
    ['a non-number field taken', 'typeof v === \'number\' && (v | 0) === v', '(v | 0) == v'],
    [
        'the year never checked for int32', 'int32(day) && int32(month) && int32(year)',
        'int32(day) && int32(month)'
    ],
    [
        'a missing field answered false',
        '            throw new TypeError(`${name}.${field} is missing`);',
        '            return false;'
    ],
    [
        'an unknown option accepted', '        if (key !== known[0] && key !== known[1]) {',
        '        if (key === \'allowSwap_\') {'
    ],
    [
        'options null accepted',
        'typeof options !== \'object\' || options === null) {\n        throw new TypeError(`options must',
        'typeof options !== \'object\') {\n        throw new TypeError(`options must'
    ],
    ['allowSwap ignored', 'flag: known !== OUT && options.allowSwap ? 1 : 0,', 'flag: 0,'],
    ['allowSwap always on', 'flag: known !== OUT && options.allowSwap ? 1 : 0,', 'flag: 1,'],
    [
        'a second option refused', 'if (key !== known[0] && key !== known[1]) {',
        'if (key !== known[0]) {'
    ],
    ['out ignored', 'out: known !== SWAP ? options.out : undefined', 'out: undefined'],
    ['out too short taken', '    if (length < count) {', '    if (length < count - 1) {'],
    [
        'allowSwap read before the keys', '    for (const key in options) {\n',
        '    if (options.allowSwap) return { flag: 1, out: options.out };\n    for (const key in options) {\n'
    ],
    [
        'isValidDate writes the month twice',
        '    heap[i + 1] = month;\n    heap[i + 2] = year;\n    return validOne',
        '    heap[i + 1] = month;\n    heap[i + 2] = month;\n    return validOne'
    ],
    [
        'isValidDate answers true for a date that does not fit',
        '    if (!fits(date, day, month, year, \'date\')) {\n        return false;',
        '    if (!fits(date, day, month, year, \'date\')) {\n        return true;'
    ],
    [
        'isValidDate compares the whole result loosely', 'return validOne(ONE) === 1;',
        'return validOne(ONE) !== 0;'
    ],
    [
        'inRange writes the start as it reads it (the re-entrant fault)',
        '    const startFits = fits(start, sd, sm, sy, \'start\');',
        '    const startFits = fits(start, sd, sm, sy, \'start\');\n    heap[ONE >> 2] = sd; heap[(ONE >> 2) + 1] = sm; heap[(ONE >> 2) + 2] = sy;'
    ],
    [
        'inRange ignores a start that does not fit', ' || !startFits || !endFits) {',
        ' || !endFits) {'
    ],
    [
        'inRange ignores an end that does not fit', ' || !startFits || !endFits) {',
        ' || !startFits) {'
    ],
    [
        'inRange reads the target before the end',
        '    dateObject(end, \'end\');\n    const ed = end.day',
        '    dateObject(target, \'target\');\n    dateObject(end, \'end\');\n    const ed = end.day'
    ],
    [
        'inRange writes the end\'s year as its month',
        '    heap[i + 4] = em;\n    heap[i + 5] = ey;',
        '    heap[i + 4] = em;\n    heap[i + 5] = em;'
    ],
    [
        'inRange passes the target as the end', 'rangeOne(ONE, ONE + 12, ONE + 24, flag)',
        'rangeOne(ONE, ONE + 24, ONE + 24, flag)'
    ],
    [
        'inRange drops the flag', 'rangeOne(ONE, ONE + 12, ONE + 24, flag)',
        'rangeOne(ONE, ONE + 12, ONE + 24, 0)'
    ],
    [
        'a subclass\'s toStringTag trusted',
        'const isInt32Array = (value) => isView(value) && tagOf(value) === \'Int32Array\';',
        'const isInt32Array = (value) => isView(value) && value[Symbol.toStringTag] === \'Int32Array\';'
    ],
    [
        'any typed array taken for an Int32Array',
        'const isInt32Array = (value) => isView(value) && tagOf(value) === \'Int32Array\';',
        'const isInt32Array = (value) => isView(value);'
    ],
    [
        'a subclass\'s length trusted',
        '    if (isInt32Array(value)) {\n        const length = lengthOf(value);',
        '    if (isInt32Array(value)) {\n        const length = value.length;'
    ],
    ['a subclass\'s buffer trusted', 'buffer: bufferOf(array)', 'buffer: array.buffer'],
    ['a view\'s offset ignored', 'offset: offsetOf(array)', 'offset: 0'],
    [
        'partial triples accepted', '        if (length % 3 !== 0) {',
        '        if (length % 3 > 3) {'
    ],
    ['the row count rounded up', 'count: length / 3,', 'count: Math.ceil(length / 3),'],
    [
        'columns of unequal length accepted', '            if (lengthOf(fields[k]) !== count) {',
        '            if (lengthOf(fields[k]) < count) {'
    ],
    [
        'the year column\'s length never compared', '        for (const k of [1, 2]) {',
        '        for (const k of [1]) {'
    ],
    [
        'columns of two arrays and a number taken as one date',
        'if (!oneAllowed || fields.some((v) => isView(v))) {', 'if (!oneAllowed) {'
    ],
    [
        'one date taken for the dates of isValidDateMany',
        'if (!oneAllowed || fields.some((v) => isView(v))) {',
        'if (fields.some((v) => isView(v))) {'
    ],
    [
        'a one-date bound that does not fit taken as day 0 of its month',
        'exists ? fields : [0, 0, 0]', 'exists ? fields : [0, fields[1], fields[2]]'
    ],
    [
        'a bound of another row count accepted', 'bound.count !== count && bound.count !== 1) {',
        'bound.count < count && bound.count !== 1) {'
    ],
    [
        'a one-row bound not spread over the targets',
        'if (bound.kind !== ONE_DATE && bound.count === 1 && count !== 1) {',
        'if (bound.kind !== ONE_DATE && bound.count === 1 && count === 0) {'
    ],
    [
        'a one-row bound\'s date read from the wrong field',
        'array.offset + (rows ? 4 * k : 0), 1)[0]', 'array.offset + (rows ? 4 : 0), 1)[0]'
    ],
    [
        'a one-row column bound read as rows', 'const rows = dates.kind === ROWS, fields',
        'const rows = true, fields'
    ],
    [
        'one date described with a step', 'const step = one ? 0 : rows ? 12 : 4',
        'const step = one ? 4 : rows ? 12 : 4'
    ],
    [
        'rows described with the columns\' step', 'const step = one ? 0 : rows ? 12 : 4',
        'const step = one ? 0 : 4'
    ],
    [
        'columns described a row apart', 'next = one || rows ? 4 : 4 * CHUNK',
        'next = one || rows ? 4 : 4'
    ],
    [
        'one date\'s record never written',
        '    if (one) {\n        copyInto(heap, dates.fields, first >> 2);\n    }', ''
    ],
    [
        'the bounds share one record',
        'const first = one ? BOUNDS + 12 * k :', 'const first = one ? BOUNDS :'
    ],
    [
        'the arguments share one area', ': AREAS + 12 * CHUNK * k;\n    const step',
        ': AREAS;\n    const step'
    ],
    [
        'the field type left out', 'heap[at + 3 * field + 2] = 4; // VINTREL_INT32',
        'heap[at + 3 * field + 2] = 8; // VINTREL_INT32'
    ],
    [
        'a description short of the year',
        '    for (let field = 0; field < 3; ++field) {\n        heap[at + 3 * field] =',
        '    for (let field = 0; field < 2; ++field) {\n        heap[at + 3 * field] ='
    ],
    [
        'rows staged from the chunk\'s start off by a row', 'arrays[0].offset + 12 * first, 3 * n)',
        'arrays[0].offset + 12 * first + 12, 3 * n)'
    ],
    [
        'rows staged one short', 'arrays[0].offset + 12 * first, 3 * n)',
        'arrays[0].offset + 12 * first, 3 * n - 3)'
    ],
    [
        'columns staged from the first chunk every time', 'arrays[field].offset + 4 * first, n)',
        'arrays[field].offset, n)'
    ],
    [
        'columns staged into one another', 'copyInto(heap, column, area + field * CHUNK);',
        'copyInto(heap, column, area + field * n);'
    ],
    ['the chunk size passed as the row count', '        call(n);', '        call(CHUNK);'],
    [
        'the last chunk left out',
        'for (let first = 0; first < count; first += CHUNK) {\n        const n = count - first < CHUNK',
        'for (let first = 0; first + CHUNK <= count; first += CHUNK) {\n        const n = count - first < CHUNK'
    ],
    [
        'a chunk\'s rows off by one', 'const n = count - first < CHUNK ? count - first : CHUNK;',
        'const n = count - first <= CHUNK ? count - first - 1 : CHUNK;'
    ],
    [
        'answers copied to the chunk\'s start less one',
        'copyInto(view, new Bytes(memory, ANSWERS, n), first);',
        'copyInto(view, new Bytes(memory, ANSWERS, n), first > 0 ? first - 1 : 0);'
    ],
    [
        'the description written once for the first argument only',
        '    for (let k = 0; k < all.length; ++k) {\n        describe(all[k], k);',
        '    for (let k = 0; k < 1; ++k) {\n        describe(all[k], k);'
    ],
    [
        'the targets\' chunk never staged',
        '        for (let k = 0; k < all.length; ++k) {\n            stage(all[k], k, first, n);',
        '        for (let k = 0; k < all.length - 1; ++k) {\n            stage(all[k], k, first, n);'
    ],
    ['inRangeMany drops the flag', 'n, flag, ANSWERS));', 'n, 0, ANSWERS));'],
    [
        'inRangeMany passes the end as the start',
        'rangeMany(DESCRIBED, DESCRIBED + 36, DESCRIBED + 72,',
        'rangeMany(DESCRIBED + 36, DESCRIBED + 36, DESCRIBED + 72,'
    ],
    [
        'inRangeMany reads the options last',
        '    const { flag, out } = optionsOf(options, SWAP_OUT);\n    const t = datesOf(targets, \'targets\', false);',
        '    const t = datesOf(targets, \'targets\', false);\n    const { flag, out } = optionsOf(options, SWAP_OUT);'
    ],
    [
        'isValidDateMany validates in the targets\' description',
        'validMany(DESCRIBED, n, ANSWERS)', 'validMany(DESCRIBED + 72, n, ANSWERS)'
    ],
];

function run(file, args, env, cwd) {
    return new Promise((resolve) => {
        execFile(process.execPath, [file, ...args],
            { cwd, env: {...process.env, ...env }, timeout: 240000, maxBuffer: 1 << 26 },
            (error) => resolve(error === null));
    });
}

async function trial([what, from, to], index) {
    const at = body.indexOf(from);
    if (at < 0 || body.indexOf(from, at + 1) >= 0) {
        return `mutant ${index} (${what}): its text does not stand once in vintrel.js`;
    }
    const mutated = body.slice(0, at) + to + body.slice(at + from.length);
    const folder = join(work, `mutant-${index}`);
    rmSync(folder, { recursive: true, force: true });
    const installed = join(folder, 'node_modules', 'vintrel');
    mkdirSync(installed, { recursive: true });
    cpSync(staged, installed, { recursive: true });
    for (const entry of ['index.cjs', 'index.mjs']) {
        const text = readFileSync(join(staged, entry), 'utf8');
        writeFileSync(join(installed, entry), text.replace(body, () => mutated));
    }
    cpSync(join(source, 'bindings/node/test'), join(folder, 'test'),
        { recursive: true, filter: (path) => !path.includes('runtimes') });
    for (const shared of ['civil_model.mjs', 'questions.mjs']) {
        cpSync(join(source, 'tests/wasm', shared), join(folder, 'test', shared));
    }
    writeFileSync(join(folder, 'package.json'), '{ "name": "mutant", "private": true }\n');
    const runs = [
        ['test/node.test.mjs', { VINTREL_LOAD: 'import', VINTREL_MODULE: 'simd' }],
        ['test/node.test.mjs', { VINTREL_LOAD: 'require', VINTREL_MODULE: 'simd' }],
        ['test/node.test.mjs', { VINTREL_LOAD: 'plain', VINTREL_MODULE: 'plain' }],
        ['test/properties.test.mjs', { VINTREL_FAST_CHECK: fastCheck, VINTREL_ROWS: rows }]
    ];
    if (chromium) {
        runs.push(['test/browser_run.mjs', {}, [folder, chromium]]);
    }
    let killed = false;
    for (const [file, env, args = []] of runs) {
        if (!(await run(file, args, env, folder))) {
            killed = true;
            break;
        }
    }
    rmSync(folder, { recursive: true, force: true });
    return killed ? null : `SURVIVED mutant ${index}: ${what}`;
}

// The unmutated package must pass, or no mutant's death means anything.
const clean = await trial(['none', body.slice(0, 40), body.slice(0, 40)], 0);
if (clean === null) {
    console.log('the unmutated package fails its tests');
    process.exit(1);
}
const results = new Array(MUTANTS.length);
let next = 0;
await Promise.all(Array.from({ length: Number(jobs) }, async () => {
    while (next < MUTANTS.length) {
        const i = next++;
        results[i] = await trial(MUTANTS[i], i + 1);
    }
}));
const survivors = results.filter((r) => r !== null);
for (const line of survivors) console.log(line);
console.log(`${MUTANTS.length} mutants of vintrel.js: ${MUTANTS.length - survivors.length} ` +
            `killed, ${survivors.length} survived`);
