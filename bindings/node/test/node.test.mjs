// The package's cases under node --test, loaded as VINTREL_LOAD says: through require (the
// CommonJS entry) or import (the ES module entry).
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import test from 'node:test';

import cases from './cases.mjs';

const how = process.env.VINTREL_LOAD ?? 'import';
const vintrel =
    how === 'require' ? createRequire(import.meta.url)('vintrel') : await import('vintrel');

for (const [name, run] of Object.entries(cases(vintrel))) {
    test(`${name} (${how})`, run);
}

// The functions the package's declarations declare, as installed beside its entries.
const installed = dirname(createRequire(import.meta.url).resolve('vintrel'));
const declarations = readFileSync(join(installed, 'index.d.ts'), 'utf8');
const declared = [...declarations.matchAll(/^export function (\w+)\(/gm)].map((m) => m[1]);

test(`each entry exports what index.d.ts declares (${how})`, () => {
    const entry = how === 'require' ? vintrel : vintrel.default;
    const exported = Object.keys(entry).sort();
    if (declared.length === 0 || exported.join() !== [...declared].sort().join()) {
        throw new Error(`the ${how} entry exports ${exported}, index.d.ts declares ${declared}`);
    }
    for (const name of declared) {
        if (typeof entry[name] !== 'function' ||
            (how === 'import' && entry[name] !== vintrel[name])) {
            throw new Error(`${name} is missing from the ${how} entry`);
        }
    }
});
