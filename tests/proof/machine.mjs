// machine.c for WebAssembly: runs the modules semantics.py builds, one per instruction form, on
// the states it gives, and prints what each run returns. Reads one JSON array from standard
// input, each element { module: hex, runs: [{ args, memory, global }] }: args the parameters
// (decimal text), memory bytes to write first ([address, hex]), global the exported global's
// value before the call. Prints one JSON array: for each run, the results and the global after,
// as decimal text, i32 values read unsigned.
//   node machine.mjs < cases
import {readFileSync} from 'node:fs';

const cases = JSON.parse(readFileSync(0, 'utf8'));
const out = [];
const unsigned = (value) =>
    typeof value === 'bigint' ? BigInt.asUintN(64, value).toString() : String(value >>> 0);
for (const { module, runs } of cases) {
    const compiled = new WebAssembly.Module(Buffer.from(module, 'hex'));
    const instance = new WebAssembly.Instance(compiled, {});
    const { f, memory, g } = instance.exports;
    for (const run of runs) {
        if (memory && run.memory) {
            const [address, bytes] = run.memory;
            new Uint8Array(memory.buffer).set(Buffer.from(bytes, 'hex'), address);
        }
        if (g && run.global !== undefined) {
            g.value = typeof g.value === 'bigint' ? BigInt.asIntN(64, BigInt(run.global))
                                                  : Number(BigInt.asIntN(32, BigInt(run.global)));
        }
        const args =
            run.args.map((text, i) => run.wide[i] ? BigInt.asIntN(64, BigInt(text))
                                                  : Number(BigInt.asIntN(32, BigInt(text))));
        const result = f(...args);
        const results = result === undefined ? [] : Array.isArray(result) ? result : [result];
        out.push({ results: results.map(unsigned), global: g ? unsigned(g.value) : null });
    }
}
process.stdout.write(JSON.stringify(out));
