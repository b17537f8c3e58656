// replay.c for the WebAssembly module: the same questions, each record written into memory
// above the module's own (it has no data and allocates nothing) and passed by its address, the
// flag word as the i32 argument, and the whole i32 result printed.
//   node replay.mjs MODULE < questions
import {readFileSync} from 'node:fs';
import {createInterface} from 'node:readline';

const wasm =
    new WebAssembly.Instance(new WebAssembly.Module(readFileSync(process.argv[2])), {}).exports;
const base = wasm.memory.buffer.byteLength;
wasm.memory.grow(1);
const view = new DataView(wasm.memory.buffer);

function record(at, low, high) {
    view.setBigUint64(at, low, true);
    view.setUint32(at + 8, Number(high & 0xFFFFFFFFn), true);
    return at;
}

const out = [];
for await (const line of createInterface({ input: process.stdin })) {
    const [name, ...words] = line.trim().split(/\s+/);
    const w = words.map((text) => BigInt(text));
    let result;
    if (name === 'is_valid_date' && w.length === 2) {
        result = wasm.is_valid_date(record(base, w[0], w[1]));
    } else if (name === 'vintrel' && w.length === 7) {
        result = wasm.vintrel(record(base, w[0], w[1]), record(base + 16, w[2], w[3]),
            record(base + 32, w[4], w[5]), Number(w[6] & 0xFFFFFFFFn));
    } else {
        console.error(`cannot read the question: ${line}`);
        process.exit(2);
    }
    out.push(`0x${(result >>> 0).toString(16).padStart(8, '0')}`);
}
console.log(out.join('\n'));
