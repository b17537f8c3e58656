// The package on a page whose Content-Security-Policy refuses to compile WebAssembly: the import
// succeeds, and every call throws an Error that names the directive the page needs.
import * as vintrel from '../node_modules/vintrel/index.mjs';

const day = {
    day: 29,
    month: 2,
    year: 2024
};
const calls = {
    isValidDate: () => vintrel.isValidDate(day),
    inRange: () => vintrel.inRange(day, day, day),
    isValidDateMany: () => vintrel.isValidDateMany(Int32Array.of(29, 2, 2024)),
    inRangeMany: () => vintrel.inRangeMany(day, day, Int32Array.of(29, 2, 2024)),
    'the default export': () => vintrel.default.isValidDate(day),
};
const lines = [];
let failed = 0;
for (const [name, call] of Object.entries(calls)) {
    try {
        const answer = call();
        ++failed;
        lines.push(`not ok ${name} answered ${answer}`);
    } catch (error) {
        const named = error instanceof Error && error.message.includes('\'wasm-unsafe-eval\'');
        failed += named ? 0 : 1;
        lines.push(`${named ? 'ok' : 'not ok'} ${name}: ${error.message}`);
    }
}
lines.push(failed === 0 ? 'browser: every call refused, naming \'wasm-unsafe-eval\''
                        : `browser: ${failed} FAILED`);
document.getElementById('result').textContent = lines.join('\n');
