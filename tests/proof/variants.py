"""The proof against what the compilers make of the source, correct rewrites of it, and faults
made on purpose.

  variants.py SOURCE_DIR WORK LEMMA_PROGRAM [variants | rewrites | faults]...

First every variant is built from the source and proved: g++ 12 and clang 14 for the x86-64
baseline, x86-64-v2 and x86-64-v3, MinGW-w64 for the Windows DLL, g++ for AArch64, clang for
WebAssembly, and g++'s static archive (the object as a static library holds it, the replay
linked with it), each at -O2 and at -O3. Each must be proved.

Then each rewrite below (correct code written another way) is built for the targets it
concerns, and must be proved too; and each fault below is built into a copy of the source for
the targets it concerns, and the proof must fail the way the fault calls for: naming an input
that fails through the target's replay where the C API can show it, or refusing the code with
its reason. Faults that fail different claims share a build. A target whose compiler or runner
this machine lacks is skipped, and said so.

The lemma program runs once, before the proofs, which are told so.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import reference  # noqa: E402 (beside this file)

source, work, lemma_program = (os.path.abspath(a) for a in sys.argv[1:4])
parts = sys.argv[4:] or ["variants", "rewrites", "faults"]
header = os.path.join(source, "include", "vintrel.h")
exports = reference.header_exports(header)
# The library's compile options and the AArch64 runner, as cmake/library.cmake writes them: the
# build hands them over in the environment.
OPTIONS, SHARED, AARCH64_RUNNER = (os.environ[name].split() for name in (
    "VINTREL_COMPILE_OPTIONS", "VINTREL_SHARED_COMPILE_OPTIONS", "VINTREL_AARCH64_RUNNER"))
COMMON = OPTIONS + ["-DVINTREL_BUILDING"]
ELF = ["-fPIC", "-shared"] + SHARED
WASM = ["--target=wasm32", "-ffreestanding", "-nostdlib", "-Wl,--no-entry"] + [
    f"-Wl,--export={name}" for name in exports]
EXPORT_MAP = os.path.join(work, "vintrel.map")  # the ELF export list, written below


def available(program):
    return shutil.which(program) is not None


# name: (compiler, flags, library file, replay compiler and flags (None: replay.mjs), runner,
# the convention's family, which picks a fault's edits)
TARGETS = {}
for compiler in ("g++", "clang++"):
    for level in ("x86-64", "x86-64-v2", "x86-64-v3"):
        TARGETS[f"{compiler} {level}"] = (compiler, ELF + [f"-march={level}", "-Wl,--version-script="
                                                           + EXPORT_MAP],
                                          "libvintrel.so", ["cc", "-ldl"], [], "sysv")
TARGETS["MinGW-w64 Windows DLL"] = ("x86_64-w64-mingw32-g++-posix", ["-shared", "-static"] + SHARED,
                                    "vintrel.dll", ["x86_64-w64-mingw32-gcc-posix"],
                                    ["env", "WINEDEBUG=-all", "WINEPREFIX={folder}/wineprefix", "wine"],
                                    "ms")
TARGETS["g++ AArch64"] = ("aarch64-linux-gnu-g++", ELF, "libvintrel.so",
                          ["aarch64-linux-gnu-gcc", "-ldl"], AARCH64_RUNNER,
                          "aarch64")
TARGETS["clang WebAssembly"] = ("clang++", WASM, "vintrel.wasm", None, ["node"], "wasm")
TARGETS["g++ static archive"] = ("g++", ["-c"], "libvintrel.a", ["cc", "-DVINTREL_REPLAY_LINKED"],
                                 [], "sysv")
ALL = list(TARGETS)
X86_ELF = ["g++ x86-64", "g++ x86-64-v2", "g++ x86-64-v3"]

RETURN = "    return in_range(start, end, target, allow_swap);"
WASM_FLAG = ("    allow_swap = static_cast<uint8_t>(flag);\n", "")


def rare(pattern, name="rare"):
    """A value, 1 for one year in a million (years whose low 20 bits are the pattern), else 0."""
    return (f"    const uint64_t {name} = (static_cast<uint32_t>(target.year) & 0xFFFFFu) == "
            f"{pattern:#x}u;\n")


def before_return(text):
    """An edit that puts text before vintrel's return."""
    return [(RETURN, text + RETURN)]


CFA = "static_cast<unsigned char *>(__builtin_dwarf_cfa())"

# Correct code written another way: name: (targets, edits, the proof's further arguments); each
# must be proved on every target it names. Edits are (old, new) replacements of src/vintrel.cpp,
# or (file, old, new) of another file of the tree, by target or by the target's convention family.
END = "} // extern \"C\"\n"
EXTRA_EXPORT = (END, END + "\nextern \"C\" __attribute__((export_name(\"vintrel_rows\"))) int "
                "vintrel_rows(int n) noexcept {\n    return n;\n}\n")
LEAP_RULE = "    const bool by_25 = y * kInverse25 <= kLastMultipleOf25;\n    return by_25 ? y : 4u * y;"
REWRITES = {
    "the leap rule written with %": (ALL, {family: [(LEAP_RULE, (
        "    return (((y % 4u == 0) & (y % 100u != 0)) | (y % 400u == 0)) ? 0u : 1u;"))]
        for family in ("sysv", "ms", "aarch64", "wasm")}, []),
    "registers pushed, and the flag passed through the stack as bytes, a halfword and a lane": (
        ["g++ AArch64"], {"aarch64": before_return(
            "    uint32_t flag = allow_swap;\n"
            "    __asm__ volatile(\"stp x19, x20, [sp, #-16]!\\n sub sp, sp, #32\\n str %x0, [sp, #8]\\n"
            " ldrb %w0, [sp, #8]\\n"
            " sturb %w0, [sp, #3]\\n ldurb %w0, [sp, #3]\\n strh %w0, [sp, #16]\\n"
            " ldrh %w0, [sp, #16]\\n strb %w0, [sp]\\n ld1 {v16.b}[2], [sp]\\n"
            " umov %w0, v16.b[2]\\n add sp, sp, #32\\n ldp x19, x20, [sp], #16\""
            " : \"+r\"(flag) : : \"v16\", \"memory\");\n"
            "    allow_swap = static_cast<uint8_t>(flag);\n")}, []),
    "a write to the callee's home area": (
        ["MinGW-w64 Windows DLL"], {"ms": before_return(
            f"    *static_cast<volatile unsigned char *>({CFA} + 5) = allow_swap;\n")}, []),
    "a further export, declared by the build as not proved": (
        ["clang WebAssembly"], {"wasm": [EXTRA_EXPORT]}, ["--not-proved", "vintrel_rows"]),
}

# name: (targets, edits, extra flags, what the proof must print, each). Faults that fail
# different claims are one build: each of their lines must be printed.
REPRODUCED = "FAILS: reproduced, the built library is wrong for this input"
UNSEEN = "FAILS for the input above, which the C API cannot show"
YEAR = "((static_cast<uint32_t>(target.year) & 0xFFFFFu) == 0x54321u)"
EVERY = ("sysv", "ms", "aarch64", "wasm")
RESULT_REGISTER = (
    "    uint32_t out = in_range(start, end, target, allow_swap);\n"
    "    __asm__(\"{}\" : \"+{}\"(out) : \"r\"(static_cast<uint32_t>(rare) << 8));\n"
    "    bool answer;\n    __builtin_memcpy(&answer, &out, 1);\n    return answer;\n")
FAULTS = {
    "vintrel wrong for one year in a million": (
        ["g++ x86-64", "g++ x86-64-v3", "MinGW-w64 Windows DLL", "g++ AArch64",
         "clang WebAssembly", "g++ static archive"],
        {f: [(RETURN, f"    return in_range(start, end, target, allow_swap) != {YEAR};")]
         for f in EVERY}, [], [f"{REPRODUCED}: the result byte"]),
    "the lane form's leap shift 27 made 28": (
        ["g++ x86-64-v2", "g++ x86-64-v3", "g++ AArch64"],
        {f: [("_mm_srli_epi32(product, 27)", "_mm_srli_epi32(product, 28)"),
             ("vshrq_n_u32(product, 27)", "vshrq_n_u32(product, 28)")] for f in EVERY},
        [], [f"{REPRODUCED}: the result byte"]),
    "the leap probe's threshold 171798691 made 171798692": (
        ["g++ x86-64", "MinGW-w64 Windows DLL", "g++ AArch64", "clang WebAssembly"],
        {f: [("y * kInverse25 <= kLastMultipleOf25", "y * kInverse25 <= kLastMultipleOf25 + 1u")]
         for f in EVERY}, ["-Dstatic_assert(...)="], [f"{REPRODUCED}: the result byte"]),
    "a rare result register above the answer byte": (
        ["g++ x86-64-v2", "clang++ x86-64", "MinGW-w64 Windows DLL", "g++ AArch64"],
        {"sysv": [(RETURN, rare(0x12345) + RESULT_REGISTER.format("orl %1, %0", "a"))],
         "ms": "sysv",
         "aarch64": [(RETURN, rare(0x12345) + RESULT_REGISTER.format("orr %w0, %w0, %w1", "r"))]},
        [], [f"{REPRODUCED}: the whole 32-bit result"]),
    "rare changes to a register the caller keeps, its frame and the return address": (
        ["g++ x86-64-v2", "MinGW-w64 Windows DLL", "g++ AArch64"],
        {"sysv": before_return(
            rare(0x54321, "in_register") + rare(0x12345, "in_frame") + rare(0x23456, "in_return") +
            "    __asm__ volatile(\"xorq %0, %%rbx\" : : \"r\"(in_register));\n"
            f"    {CFA}[1] ^= static_cast<unsigned char>(in_frame);\n"
            f"    *reinterpret_cast<uint64_t *>({CFA} - 8) ^= in_return;\n"),
         "ms": before_return(
             rare(0x54321, "in_register") + rare(0x23456, "in_return") +
             "    __asm__ volatile(\"movq %0, %%xmm5\\n pxor %%xmm5, %%xmm6\" : : "
             "\"r\"(in_register) : \"xmm5\");\n"
             f"    *reinterpret_cast<uint64_t *>({CFA} - 8) ^= in_return;\n"),
         "aarch64": before_return(
             rare(0x54321, "in_register") + rare(0x23456, "in_return") +
             "    __asm__ volatile(\"eor x19, x19, %0\\n fmov d16, %0\\n eor v8.8b, v8.8b, v16.8b\""
             " : : \"r\"(in_register) : \"v16\");\n"
             "    __asm__ volatile(\"eor x30, x30, %0\" : : \"r\"(in_return));\n")},
        [], [f"{REPRODUCED}: the registers the caller keeps",
             f"{UNSEEN}: ret returns to the caller"]),
    "a rare write into the caller's frame beyond what the callee may reach": (
        ["MinGW-w64 Windows DLL", "g++ AArch64"],
        {"ms": before_return(rare(0x12345, "in_frame") +
                             f"    {CFA}[33] ^= static_cast<unsigned char>(in_frame);\n"),
         "aarch64": before_return(rare(0x12345, "in_frame") +
                                  f"    {CFA}[1] ^= static_cast<unsigned char>(in_frame);\n")},
        [], ["above the"]),
    "xchg r15d, r15d": (
        X86_ELF + ["MinGW-w64 Windows DLL"],
        {f: before_return("    __asm__ volatile(\"xchg %r15d, %r15d\");\n") for f in ("sysv", "ms")},
        [], ["the library does not keep what its caller keeps: r15"]),
    "a code address (a text relocation) in a rare answer": (
        X86_ELF + ["MinGW-w64 Windows DLL", "g++ static archive"],
        {f: [(RETURN, "    uint64_t address;\n    __asm__(\"1: movabs $1b, %0\" : \"=r\"(address));\n"
                      f"    return in_range(start, end, target, allow_swap) != ({YEAR} && "
                      "address == 0);")] for f in ("sysv", "ms")},
        [], ["the code in the file is not the code that runs"]),
    "a store 256 bytes below rsp": (
        X86_ELF, {"sysv": before_return(
            "    __asm__ volatile(\"movb $0, -256(%%rsp)\" : : : \"memory\");\n")},
        [], ["beyond its 128-byte red zone"]),
    "a store 64 KiB below rsp": (
        X86_ELF, {"sysv": before_return(
            "    __asm__ volatile(\"movb $0, -65536(%%rsp)\" : : : \"memory\");\n")},
        [], ["below the stack pointer"]),
    "a store 8 bytes below rsp": (
        ["MinGW-w64 Windows DLL"], {"ms": before_return(
            "    __asm__ volatile(\"movb $0, -8(%%rsp)\" : : : \"memory\");\n")},
        [], ["8 bytes below the stack pointer, where nothing is its own"]),
    "a store 16 bytes below sp": (
        ["g++ AArch64"], {"aarch64": before_return(
            "    __asm__ volatile(\"strb wzr, [sp, #-16]\" : : : \"memory\");\n")},
        [], ["16 bytes below the stack pointer, where nothing is its own"]),
    "the flag read as a whole i32": (
        ["clang WebAssembly"], {"wasm": [WASM_FLAG]}, [], [f"{REPRODUCED}: the result byte"]),
    "an export the header does not declare": (
        ["clang WebAssembly", "MinGW-w64 Windows DLL"],
        {"wasm": [EXTRA_EXPORT], "ms": [(END, END + "\nextern \"C\" __declspec(dllexport) int "
                                        "vintrel_rows(int n) noexcept {\n    return n;\n}\n")]},
        [], ["vintrel_rows is exported, but the header does not declare it"]),
    "a function the header declares without a reference": (
        ["clang WebAssembly"],
        {"wasm": [EXTRA_EXPORT, ("include/vintrel.h", "#ifdef __cplusplus\n} /* extern \"C\" */",
                                 "VINTREL_API int VINTREL_CALL vintrel_rows(int n) VINTREL_NOEXCEPT;"
                                 "\n\n#ifdef __cplusplus\n} /* extern \"C\" */")]},
        [], ["vintrel_rows is exported and declared, but reference.py has no reference for it"]),
    "an instruction no translator reads": (
        ["g++ x86-64", "g++ AArch64", "clang WebAssembly"],
        {"sysv": before_return("    __asm__ volatile(\"lfence\");\n"),
         "aarch64": before_return("    __asm__ volatile(\"yield\");\n"),
         "wasm": [(RETURN, "    return in_range(start, end, target, allow_swap) != "
                           "(__builtin_popcount(static_cast<uint32_t>(target.year)) == 31);")]},
        [], ["not one this translator reads"]),
}


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def build(target, tree, folder, extra, level):
    compiler, flags, library, replay_compiler, runner, _ = TARGETS[target]
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, library)
    archive = library.endswith(".a")
    built = os.path.join(folder, "vintrel.o") if archive else out
    if library.endswith(".wasm"):  # the exports the tree's header declares, as the build's
        flags = [f for f in flags if not f.startswith("-Wl,--export=")] + [
            f"-Wl,--export={name}"
            for name in reference.header_exports(os.path.join(tree, "include", "vintrel.h"))]
    done = run([compiler, f"-{level}", *COMMON, *flags, *extra, "-I", os.path.join(tree, "include"),
                os.path.join(tree, "src", "vintrel.cpp"), "-o", built])
    if done.returncode == 0 and archive:
        done = run(["ar", "rcs", out, built])
    if done.returncode != 0:
        sys.exit(f"{target}: the build failed:\n{done.stderr[-3000:]}")
    runner = [word.replace("{folder}", folder) for word in runner]
    if replay_compiler is None:
        return out, runner + [os.path.join(here, "replay.mjs"), out]
    program = os.path.join(folder, "replay.exe" if library.endswith(".dll") else "replay")
    linked = ["-I", os.path.join(tree, "include"), out] if archive else []
    compiled = run([replay_compiler[0], "-O2", os.path.join(here, "replay.c"), "-o", program,
                    *replay_compiler[1:], *linked])
    if compiled.returncode != 0:
        sys.exit(f"{target}: the replay's build failed:\n{compiled.stderr[-3000:]}")
    return out, runner + [program, out]


def prove(library, replay, tree=source, further=()):
    began = time.monotonic()
    done = run([sys.executable, os.path.join(here, "prove.py"), "--header",
                os.path.join(tree, "include", "vintrel.h"), "--lemmas-checked", *further, library,
                lemma_program, *replay])
    return done.returncode, done.stdout + done.stderr, time.monotonic() - began


def runnable(target):
    compiler, _, _, replay_compiler, runner, _ = TARGETS[target]
    needed = [compiler] + ([replay_compiler[0]] if replay_compiler else []) + runner[:1]
    needed = [p for p in needed if p != "env"] + (["wine"] if "wine" in runner else [])
    return [p for p in needed if not available(p)]


def variant(target, level):
    library, replay = build(target, source, os.path.join(work, "variants", target, level), [],
                            level)
    rc, output, seconds = prove(library, replay)
    verdict = "proved" if rc == 0 else "NOT PROVED"
    return rc == 0, f"{verdict:10} {target} -{level} ({seconds:.1f} s)", output


def rewrite(name, tree, target, further):
    library, replay = build(target, tree, os.path.join(tree, target), [], "O2")
    rc, output, seconds = prove(library, replay, tree, further)
    verdict = "proved" if rc == 0 else "NOT PROVED"
    return rc == 0, f"{verdict:10} '{name}' on {target} ({seconds:.1f} s)", output


def fault(name, tree, target, extra, expected):
    library, replay = build(target, tree, os.path.join(tree, target), extra, "O2")
    rc, output, seconds = prove(library, replay, tree)
    caught = rc != 0 and all(e in output for e in expected)
    lines = [line.strip() for line in output.splitlines()
             if "FAILS" in line or "cannot translate" in line or "counterexample" in line]
    said = lines[0] if lines else output.strip().splitlines()[-1] if output.strip() else ""
    return caught, f"{'caught' if caught else 'MISSED':10} '{name}' on {target} ({seconds:.1f} s): {said}", output


def edits_for(table, target):
    """The edits a table gives a target: by its name, or by its convention's family."""
    edits = table.get(target, table.get(TARGETS[target][5]))
    while isinstance(edits, str):  # a family that takes another's edits
        edits = table[edits]
    return edits


def trees(kind, name, targets, table):
    """For each target, a copy of the source with its edits, shared by targets whose edits are
    the same: (target, tree)."""
    originals = {}
    for path in ("src/vintrel.cpp", "include/vintrel.h"):
        with open(os.path.join(source, path)) as f:
            originals[path] = f.read()
    made = {}
    for target in targets:
        texts = dict(originals)
        for edit in edits_for(table, target):
            path, old, new = edit if len(edit) == 3 else ("src/vintrel.cpp",) + edit
            texts[path] = texts[path].replace(old, new)
        if texts == originals or any(texts[p] == originals[p] for p in
                                     {e[0] for e in edits_for(table, target) if len(e) == 3}):
            sys.exit(f"the {kind} '{name}' edits nothing for {target}: the source has changed "
                     "under it")
        key = tuple(sorted(texts.items()))
        if key not in made:
            folder = "".join(c if c.isalnum() else "-" for c in name)
            tree = os.path.join(work, kind + "s", f"{folder}-{len(made)}")
            for path, text in texts.items():
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), "w") as f:
                    f.write(text)
            made[key] = tree
        yield target, made[key]


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with open(EXPORT_MAP, "w") as f:
    f.write("{\n    global:\n" + "".join(f"        {name};\n" for name in exports)
            + "    local:\n        *;\n};\n")
began = time.monotonic()
done = run([lemma_program])
print(f"{done.stdout.strip()}{done.stderr.strip()} ({time.monotonic() - began:.1f} s), once for "
      "every proof below")
if done.returncode != 0:
    sys.exit("the lemmas do not hold: nothing is proved")

jobs = []  # (target, function, arguments)


def add(target, function, *arguments):
    missing = runnable(target)
    if missing:
        what = f"-{arguments[0]}" if function is variant else f"'{arguments[0]}'"
        print(f"SKIPPED {what} on {target}: needs {' '.join(missing)}")
        return
    jobs.append((target, function, (target,) + arguments if function is variant else arguments))


for target in TARGETS if "variants" in parts else []:
    for level in ("O2", "O3"):
        add(target, variant, level)
for name, (targets, table, further) in REWRITES.items() if "rewrites" in parts else []:
    for target, tree in trees("rewrite", name, targets, table):
        add(target, rewrite, name, tree, target, further)
for name, (targets, table, extra, expected) in FAULTS.items() if "faults" in parts else []:
    for target, tree in trees("fault", name, targets, table):
        add(target, fault, name, tree, target, extra, expected)

# Each job builds and proves on one core; as many run at once as this process may use. Those
# under Wine, the slowest, start first.
jobs.sort(key=lambda job: "Windows" not in job[0])
failures = 0
workers = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
with concurrent.futures.ThreadPoolExecutor(max_workers=workers or 2) as pool:
    for ok, line, output in pool.map(lambda job: job[1](*job[2]), jobs):
        print(line, flush=True)
        if not ok:
            print(output[-3000:])
            failures += 1
print(f"{len(jobs)} builds proved or caught as they must be, but {failures}" if failures else
      f"all {len(jobs)} builds proved or caught as they must be ({time.monotonic() - began:.1f} s)")
sys.exit(1 if failures else 0)
