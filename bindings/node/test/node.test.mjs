// The package's cases under Node.js, loaded as VINTREL_LOAD says (test/load.mjs: require, import
// or plain); VINTREL_MODULE names the module the package must have compiled, simd or plain.
//   VINTREL_LOAD=import VINTREL_MODULE=simd node node.test.mjs
import test from 'node:test';

import cases from './cases.mjs';
import {load} from './load.mjs';

const how = process.env.VINTREL_LOAD ?? 'import';
const expected = process.env.VINTREL_MODULE ?? 'simd';
const {vintrel, modules} = await load(how);

test(`the package compiled one module, the ${expected} one (${how})`, () => {
    if (modules.length !== 1 || modules[0] !== expected) {
        throw new Error(`it compiled ${modules.join(', ') || 'nothing'}`);
    }
});

for (const [name, run] of Object.entries(cases(vintrel))) {
    test(`${name} (${how})`, run);
}

test(`the default export holds the same functions (${how})`, () => {
    for (const name of ['isValidDate', 'inRange', 'isValidDateMany', 'inRangeMany']) {
        if (typeof vintrel[name] !== 'function' || vintrel.default[ name ] !== vintrel[name]) {
            throw new Error(`${name} is missing from the ${how} entry's default export`);
        }
    }
});
