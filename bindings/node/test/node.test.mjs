// The package's cases under node --test, loaded as VINTREL_LOAD says: through require (the
// CommonJS entry) or import (the ES module entry).
import { createRequire } from 'node:module';
import test from 'node:test';

import cases from './cases.mjs';

const how = process.env.VINTREL_LOAD ?? 'import';
const vintrel = how === 'require' ? createRequire(import.meta.url)('vintrel') : await import('vintrel');

for (const [name, run] of Object.entries(cases(vintrel))) {
    test(`${name} (${how})`, run);
}

test(`the default export holds the same functions (${how})`, () => {
    const entry = how === 'require' ? vintrel : vintrel.default;
    for (const name of ['isValidDate', 'inRange', 'isValidDateMany', 'inRangeMany']) {
        if (typeof entry[name] !== 'function' || (how === 'import' && entry[name] !== vintrel[name])) {
            throw new Error(`${name} is missing from the ${how} entry`);
        }
    }
});
