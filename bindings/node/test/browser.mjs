// The package's cases in a browser, through its ES module entry, as a page with no bundler
// imports it. The result goes into the page, where the runner reads it.
import * as vintrel from '../node_modules/vintrel/index.mjs';

import cases from './cases.mjs';

const lines = [];
let failed = 0;
for (const [name, run] of Object.entries(cases(vintrel))) {
    try {
        run();
        lines.push(`ok ${name}`);
    } catch (error) {
        ++failed;
        lines.push(`not ok ${name}: ${error.message}`);
    }
}
lines.push(
    failed === 0 ? `browser: all ${lines.length} cases passed` : `browser: ${failed} FAILED`);
document.getElementById('result').textContent = lines.join('\n');
