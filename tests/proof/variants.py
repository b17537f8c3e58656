"""The proof against what the compilers make of the source, and against faults made on purpose.

  variants.py SOURCE_DIR WORK LEMMA_PROGRAM EXPORTS [variants | faults]

EXPORTS: the names the library exports, comma-separated (the build reads them from the header).

First every variant is built from the source and proved: g++ 12 and clang 14 for the x86-64
baseline, x86-64-v2 and x86-64-v3, MinGW-w64 for the Windows DLL, g++ for AArch64 and clang for
WebAssembly, each at -O2 and at -O3. Each must be proved.

Then each fault below is built into a copy of the source for the targets it fits, and the proof
must fail the way the fault calls for, naming an input that fails through the target's replay
where the C API can show it. A target whose compiler or runner this machine lacks is skipped, and
said so; so is a fault none of whose targets can run.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import time

source, work, lemma_program = (os.path.abspath(a) for a in sys.argv[1:4])
exports = sys.argv[4].split(",")  # the header's, as the build read them
parts = sys.argv[5:] or ["variants", "faults"]
here = os.path.dirname(os.path.abspath(__file__))
COMMON = ["-std=c++17", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden", "-DVINTREL_BUILDING"]
ELF = ["-fPIC", "-shared", "-fno-semantic-interposition"]
WASM = ["--target=wasm32", "-ffreestanding", "-nostdlib", "-Wl,--no-entry"] + [
    f"-Wl,--export={name}" for name in exports]
EXPORT_MAP = os.path.join(work, "vintrel.map")  # the ELF export list, written below


def available(program):
    return shutil.which(program) is not None


# name: (compiler, flags, library file, replay compiler and flags (None: replay.mjs), runner)
TARGETS = {}
for compiler in ("g++", "clang++"):
    for level in ("x86-64", "x86-64-v2", "x86-64-v3"):
        TARGETS[f"{compiler} {level}"] = (compiler, ELF + [f"-march={level}", "-Wl,--version-script="
                                                           + EXPORT_MAP],
                                          "libvintrel.so", ["cc", "-ldl"], [])
TARGETS["MinGW-w64 Windows DLL"] = ("x86_64-w64-mingw32-g++-posix", ["-shared", "-static"],
                                    "vintrel.dll", ["x86_64-w64-mingw32-gcc-posix"],
                                    ["env", "WINEDEBUG=-all", "WINEPREFIX={folder}/wineprefix", "wine"])
TARGETS["g++ AArch64"] = ("aarch64-linux-gnu-g++", ELF, "libvintrel.so",
                          ["aarch64-linux-gnu-gcc", "-ldl"], ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"])
TARGETS["clang WebAssembly"] = ("clang++", WASM, "vintrel.wasm", None, ["node"])

YEAR_IN_A_MILLION = "((static_cast<uint32_t>(target.year) & 0xFFFFFu) == 0x54321u)"
RARE = f"const uint64_t rare = {YEAR_IN_A_MILLION};\n    "
# name: (edits of src/vintrel.cpp, extra flags, targets, what the proof must print)
FAULTS = {
    "vintrel wrong for one year in a million": (
        [("return in_range(start, end, target, allow_swap);",
          f"return in_range(start, end, target, allow_swap) != {YEAR_IN_A_MILLION};")],
        [], ["g++ x86-64", "g++ x86-64-v3", "MinGW-w64 Windows DLL", "g++ AArch64",
             "clang WebAssembly"],
        "FAILS: reproduced"),
    "the lane form's leap shift 27 made 28": (
        [("_mm_srli_epi32(product, 27)", "_mm_srli_epi32(product, 28)"),
         ("vshrq_n_u32(product, 27)", "vshrq_n_u32(product, 28)")],
        [], ["g++ x86-64-v2", "g++ x86-64-v3", "g++ AArch64"], "FAILS: reproduced"),
    "the leap probe's threshold 171798691 made 171798692": (
        [("y * kInverse25 <= kLastMultipleOf25", "y * kInverse25 <= kLastMultipleOf25 + 1u")],
        ["-Dstatic_assert(...)="], ["g++ x86-64", "MinGW-w64 Windows DLL", "clang WebAssembly"],
        "FAILS: reproduced"),
    "a rare wrong return address": (
        [("    return in_range(start, end, target, allow_swap);",
          f"    {RARE}__asm__ volatile(\"xorq %0, (%%rsp)\" : : \"r\"(rare));\n"
          "    return in_range(start, end, target, allow_swap);")],
        [], ["g++ x86-64-v2"], "FAILS for the input above, which the C API cannot show: ret"),
    "a rare write into the caller's frame": (
        # The byte above the flag's, in the caller's argument slot: the answer stays right.
        [("    return in_range(start, end, target, allow_swap);",
          f"    {RARE}__asm__ volatile(\"xorb %b0, 9(%%rsp)\" : : \"r\"(rare));\n"
          "    return in_range(start, end, target, allow_swap);")],
        [], ["g++ x86-64-v2"], "FAILS for the input above, which the C API cannot show: ret"),
    "a rare change to a register the caller keeps": (
        [("    return in_range(start, end, target, allow_swap);",
          f"    {RARE}__asm__ volatile(\"xorq %0, %%rbx\" : : \"r\"(rare));\n"
          "    return in_range(start, end, target, allow_swap);")],
        [], ["g++ x86-64-v2"],
        "FAILS for the input above, which the C API cannot show: the registers"),
}


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def build(target, tree, folder, extra, level):
    compiler, flags, library, replay_compiler, runner = TARGETS[target]
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, library)
    done = run([compiler, f"-{level}", *COMMON, *flags, *extra, "-I", os.path.join(tree, "include"),
                os.path.join(tree, "src", "vintrel.cpp"), "-o", out])
    if done.returncode != 0:
        sys.exit(f"{target}: the build failed:\n{done.stderr[-3000:]}")
    runner = [word.replace("{folder}", folder) for word in runner]
    if replay_compiler is None:
        replay = runner + [os.path.join(here, "replay.mjs"), out]
    else:
        program = os.path.join(folder, "replay.exe" if library.endswith(".dll") else "replay")
        compiled = run([replay_compiler[0], "-O2", os.path.join(here, "replay.c"), "-o", program,
                        *replay_compiler[1:]])
        if compiled.returncode != 0:
            sys.exit(f"{target}: the replay's build failed:\n{compiled.stderr[-3000:]}")
        replay = runner + [program, out]
    return out, replay


def prove(library, replay):
    began = time.monotonic()
    done = run([sys.executable, os.path.join(here, "prove.py"), library, lemma_program, *replay])
    return done.returncode, done.stdout + done.stderr, time.monotonic() - began


def runnable(target):
    compiler, _, _, replay_compiler, runner = TARGETS[target]
    needed = [compiler] + ([replay_compiler[0]] if replay_compiler else []) + runner[:1]
    needed = [p for p in needed if p != "env"] + (["wine"] if "wine" in runner else [])
    return [p for p in needed if not available(p)]


def variant(target, level):
    library, replay = build(target, source, os.path.join(work, "variants", target, level), [],
                            level)
    rc, output, seconds = prove(library, replay)
    verdict = "proved" if rc == 0 else "NOT PROVED"
    return rc == 0, f"{verdict:10} {target} -{level} ({seconds:.1f} s)", output


def fault(name, tree, target, extra, expected):
    library, replay = build(target, tree, os.path.join(tree, target), extra, "O2")
    rc, output, seconds = prove(library, replay)
    caught = rc != 0 and expected in output
    example = next((line.strip() for line in output.splitlines() if "counterexample" in line), "")
    return caught, f"{'caught' if caught else 'MISSED':10} '{name}' on {target} ({seconds:.1f} s): {example}", output


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with open(EXPORT_MAP, "w") as f:
    f.write("{\n    global:\n" + "".join(f"        {name};\n" for name in exports)
            + "    local:\n        *;\n};\n")
jobs = []
for target in TARGETS if "variants" in parts else []:
    missing = runnable(target)
    if missing:
        print(f"SKIPPED {target}: needs {' '.join(missing)}")
        continue
    jobs += [(variant, (target, level)) for level in ("O2", "O3")]

with open(os.path.join(source, "src", "vintrel.cpp")) as f:
    original = f.read()
for name, (edits, extra, targets, expected) in FAULTS.items() if "faults" in parts else []:
    text = original
    for old, new in edits:
        text = text.replace(old, new)
    if text == original:
        sys.exit(f"the fault '{name}' edits nothing: the source has changed under it")
    tree = os.path.join(work, "faults", name.replace(" ", "-").replace("'", ""))
    os.makedirs(os.path.join(tree, "src"))
    shutil.copytree(os.path.join(source, "include"), os.path.join(tree, "include"))
    with open(os.path.join(tree, "src", "vintrel.cpp"), "w") as f:
        f.write(text)
    for target in targets:
        missing = runnable(target)
        if missing:
            print(f"SKIPPED '{name}' on {target}: needs {' '.join(missing)}")
            continue
        jobs.append((fault, (name, tree, target, extra, expected)))

# Each job builds and proves on one core; as many run at once as this process may use.
failures = 0
workers = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
with concurrent.futures.ThreadPoolExecutor(max_workers=workers or 2) as pool:
    for ok, line, output in pool.map(lambda job: job[0](*job[1]), jobs):
        print(line, flush=True)
        if not ok:
            print(output[-3000:])
            failures += 1
sys.exit(1 if failures else 0)
