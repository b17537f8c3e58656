// The package's cases under Node.js, loaded as VINTREL_LOAD says (test/load.mjs: require, import
// or plain); VINTREL_MODULE names the module the package must have compiled, simd or plain.
//   VINTREL_LOAD=import VINTREL_MODULE=simd node node.test.mjs
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import test from 'node:test';

import cases from './cases.mjs';
import {load} from './load.mjs';

const how = process.env.VINTREL_LOAD ?? 'import';
const expected = process.env.VINTREL_MODULE ?? 'simd';
const { vintrel, modules } = await load(how);

test(`the package compiled one module, the ${expected} one (${how})`, () => {
    if (modules.length !== 1 || modules[0] !== expected) {
        throw new Error(`it compiled ${modules.join(', ') || 'nothing'}`);
    }
});

for (const [name, run] of Object.entries(cases(vintrel))) {
    test(`${name} (${how})`, run);
}

// The functions the package's declarations declare, as installed beside its entries: each entry
// exports each of them by name, and its default object holds exactly them.
const installed = dirname(createRequire(import.meta.url).resolve('vintrel'));
const declarations = readFileSync(join(installed, 'index.d.cts'), 'utf8');
const declared = [...declarations.matchAll(/^export function (\w+)\(/gm)].map((m) => m[1]);

test(`each entry exports what the declarations declare (${how})`, () => {
    const inDefault = Object.keys(vintrel.default).sort();
    if (declared.length === 0 || inDefault.join() !== [...declared].sort().join()) {
        throw new Error(
            `the ${how} entry's default holds ${inDefault}, the declarations ${declared}`);
    }
    for (const name of declared) {
        if (typeof vintrel[name] !== 'function' || vintrel.default[name] !== vintrel[name]) {
            throw new Error(`${name} is missing from the ${how} entry or its default export`);
        }
    }
});
