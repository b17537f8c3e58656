// replay.c for the WebAssembly module: the same questions, each record written into memory
// above the module's own (it has no data and allocates nothing) and passed by its address, the
// flag word's low 32 bits as the i32 argument, and the whole i32 result printed, followed by
// " kept: " and the first byte of memory the call changed, if any: the module writes no memory.
//   node replay.mjs MODULE < questions
import {readFileSync} from 'node:fs';
import {createInterface} from 'node:readline';

const wasm =
    new WebAssembly.Instance(new WebAssembly.Module(readFileSync(process.argv[2])), {}).exports;
const base = wasm.memory.buffer.byteLength;
wasm.memory.grow(1);
const view = new DataView(wasm.memory.buffer);
const bytes = new Uint8Array(wasm.memory.buffer);

function record(at, low, high) {
    view.setBigUint64(at, low, true);
    view.setUint32(at + 8, Number(high & 0xFFFFFFFFn), true);
    return at;
}

const out = [];
for await (const line of createInterface({ input: process.stdin })) {
    const [name, ...words] = line.trim().split(/\s+/);
    const w = words.map((text) => BigInt(text));
    let call;
    if (name === 'is_valid_date' && w.length === 2) {
        const date = record(base, w[0], w[1]);
        call = () => wasm.is_valid_date(date);
    } else if (name === 'vintrel' && w.length === 7) {
        const dates = [0, 1, 2].map((i) => record(base + 16 * i, w[2 * i], w[2 * i + 1]));
        call = () => wasm.vintrel(...dates, Number(w[6] & 0xFFFFFFFFn));
    } else {
        console.error(`cannot read the question: ${line}`);
        process.exit(2);
    }
    const before = bytes.slice();
    const result = call();
    const changed = bytes.findIndex((b, i) => b !== before[i]);
    const kept = changed < 0 ? '' : ` kept: the module's memory at ${changed}`;
    out.push(`0x${(result >>> 0).toString(16).padStart(8, '0')}${kept}`);
}
console.log(out.join('\n'));
