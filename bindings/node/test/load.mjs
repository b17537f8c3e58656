// Loads the installed package as a test asks, and says which of its two modules it compiled:
//   'require'  the CommonJS entry, through the package's exports
//   'import'   the ES module entry, through the package's exports
//   'plain'    the ES module entry evaluated afresh while WebAssembly.validate answers false, as
//              on an engine without WebAssembly's SIMD
// Each way loads the package once a process.
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const require = createRequire(import.meta.url);

export async function load(how) {
    const entry = require.resolve('vintrel');
    const compiled = [];
    const { Module, validate } = WebAssembly;
    WebAssembly.Module = class extends Module {
        constructor(bytes) {
            super(bytes);
            compiled.push(new Uint8Array(bytes));
        }
    };
    if (how === 'plain') {
        WebAssembly.validate = () => false;
    }
    let vintrel;
    try {
        vintrel =
            how === 'require' ? require('vintrel')
            : how === 'import'
                ? await import('vintrel')
                : await import(`${pathToFileURL(entry.replace(/\.cjs$/, '.mjs')).href}?plain`);
    } finally {
        WebAssembly.Module = Module;
        WebAssembly.validate = validate;
    }
    const text = readFileSync(entry, 'utf8');
    const hex = (name) => text.match(new RegExp(`const ${name} = '([0-9a-f]+)'`))[1];
    const modules = compiled.map((bytes) => {
        const h = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
        return h === hex('WASM_SIMD') ? 'simd' : h === hex('WASM_PLAIN') ? 'plain' : 'another';
    });
    return { vintrel, modules };
}
