"""Proves, for every input, that the built library's functions give the reference's answers.

  prove.py --header HEADER [--not-proved NAME]... [--lemmas-checked] LIBRARY LEMMA_PROGRAM REPLAY...

The artefact is the file users load or link: a Linux shared library for x86-64 or AArch64, a
relocatable object or an archive of them, a Windows DLL, or the WebAssembly module. Its exports
are read from it: each must be a function HEADER declares with VINTREL_API (as the build reads
them), and each has a reference (reference.FUNCTIONS), or the proof fails naming it; every
function HEADER declares must be exported. A build may declare further exports with
--not-proved (functions it tests otherwise); they are printed as not proved, by name.

The machine code (or bytecode) of each declared function is read from the file and translated
(translate_x86_64.py, translate_aarch64.py, translate_wasm.py say what each trusts). The inputs
are every state the calling convention lets a caller leave: each Date's fields, whatever lies
beside them in their registers, the flag's register or slot with any bits above the byte, and
every other register at anything. No input is narrowed; the code has no loops, so nothing is
bounded. Claims, each for every input:

  - the result byte is the reference's answer (reference.py);
  - the whole 32-bit result is that answer, 0 or 1, as these builds promise;
  - what the convention has the callee keep is kept: the stack pointer, the registers the
    caller keeps, the return address, and every byte of the caller's frame.

REPLAY is the command that asks the library questions through its C API (replay.c, built for
the library's platform and run as its tests run it, or replay.mjs under Node.js); it also says
what each call failed to keep of the caller's registers, stack and flags.

First the lemma program checks the lemmas for every 32-bit number. Then, before any claim, each
function's translation runs on sampled inputs and must give what the library gives through
REPLAY, which must find everything the caller keeps kept, so that a translator drifting from the
machine fails there; and the solver shows the lemmas satisfiable together at the terms they are
instantiated at, so that they cannot make the proof vacuous.

A claim is first tried with the products of lemmas.py uninterpreted, which the solver settles
fast. A counterexample found that way is replayed: if the library really answers wrong (or
fails to keep what it must), the proof fails naming that input. If it does not, the
uninterpreted products may have let the solver choose values no input gives, so the claim is
tried again with them interpreted: that either proves it, or finds an input that is then
replayed, or the proof fails saying that the abstraction could not decide and at which terms.
A claim the C API cannot show (the return address, the module's globals) fails on its own
counterexample; a call that never comes back to the replay fails as reproduced.
"""
import argparse
import random
import subprocess
import sys
import time

import z3

import artefact
import lemmas
import reference
from artefact import Unsupported

TIMEOUT_MS = 120_000


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--not-proved", action="append", default=[], metavar="NAME")
    parser.add_argument("--lemmas-checked", action="store_true",
                        help="the caller has run LEMMA_PROGRAM, and it passed (variants.py runs "
                        "it once for all its proofs)")
    parser.add_argument("library")
    parser.add_argument("lemma_program")
    parser.add_argument("replay", nargs=argparse.REMAINDER)
    return parser.parse_args()


args = arguments()
library_path, lemma_program, replay_command = args.library, args.lemma_program, args.replay


def translator(path):
    kind = artefact.architecture(path)
    if kind == "WebAssembly":
        import translate_wasm as chosen
    elif kind == "AArch64":
        import translate_aarch64 as chosen
    else:
        import translate_x86_64 as chosen
    return chosen


def lemma_check():
    began = time.monotonic()
    done = subprocess.run([lemma_program], capture_output=True, text=True)
    print(f"{done.stdout.strip()}{done.stderr.strip()} ({time.monotonic() - began:.1f} s)")
    if done.returncode != 0:
        sys.exit("the lemmas do not hold: nothing is proved")


def replay(questions, single=False):
    """The library's whole 32-bit results for (name, words) questions, through its C API, each
    with what the call did not keep for its caller ("" when it kept everything). When the replay
    stops, the proof fails; for a single question, the result is None and what happened."""
    lines = "".join(f"{name} {' '.join(f'{w:#x}' for w in words)}\n" for name, words in questions)
    done = subprocess.run(replay_command, input=lines, capture_output=True, text=True)
    answers = done.stdout.splitlines()
    if done.returncode != 0 or len(answers) != len(questions):
        if single:
            return [(None, f"the call never came back to its caller: the replay stopped "
                           f"({done.returncode})")]
        sys.exit(f"the replay failed ({done.returncode}): {done.stderr.strip()[-2000:]}")
    results = []
    for answer in answers:
        value, _, lost = answer.partition(" kept: ")
        results.append((int(value, 16), lost))
    return results


def concrete(model, term):
    return model.eval(term, model_completion=True).as_long()


def rules_answer(name, words):
    """The reference's answer for concrete words, divisibility computed in Python."""
    signature = reference.FUNCTIONS[name]
    dates = [reference.Date(*(z3.BitVecVal(v, 32) for v in
                              (words[i] & 0xFFFFFFFF, words[i] >> 32, words[i + 1] & 0xFFFFFFFF)))
             for i in range(0, 2 * signature.records, 2)]
    solver = z3.Solver()
    for d in dates:
        y = d.year.as_long()
        solver.add(reference.by25(d.year) == (y % 25 == 0), reference.by100(d.year) == (y % 100 == 0),
                   reference.by400(d.year) == (y % 400 == 0))
    solver.check()
    flag = z3.BitVecVal(words[-1] & 0xFF, 8) if signature.flag else None
    answer = signature.answer(dates, flag)
    return int(z3.is_true(solver.model().eval(answer, model_completion=True)))


def shown(name, words):
    records = reference.FUNCTIONS[name].records
    dates = ", ".join(f"{{day {_signed(w & 0xFFFFFFFF)}, month {_signed(w >> 32)}, "
                      f"year {_signed(h & 0xFFFFFFFF)}}} (above it {h >> 32:#x})"
                      for w, h in zip(words[0:2 * records:2], words[1:2 * records:2]))
    flag = f", flag word {words[-1]:#x}" if reference.FUNCTIONS[name].flag else ""
    return f"{name}({dates}{flag})"


def _signed(v):
    return v - (1 << 32) if v >= 1 << 31 else v


FIELDS = [-2**31, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 255, 256, 2**16, 2**31 - 1]
YEARS = [-2**31, -400, -1, 0, 1, 4, 100, 400, 1900, 2000, 2024, 2100, 2**27, 2**31 - 1]
SAMPLES = 60


def sampled_words(translation, rng):
    """One sampled input: plausible dates half of the time (then the order decides), else edges."""
    words = []
    valid_dates = rng.random() < 0.5
    for _ in translation.dates:
        if valid_dates:
            day, month, year = rng.randint(1, 28), rng.randint(1, 12), rng.randint(1, 2400)
        else:
            day, month, year = rng.choice(FIELDS), rng.choice(FIELDS), rng.choice(YEARS)
        words += [(day & 0xFFFFFFFF) | (month & 0xFFFFFFFF) << 32,
                  (year & 0xFFFFFFFF) | rng.getrandbits(32) << 32]
    if translation.flag is not None:
        flag = rng.choice([0, 1, 0x80, 0xFF]) | rng.getrandbits(56) << 8
        words.append(flag & ((1 << translation.flag_bits) - 1))
    return words


def agrees_with_the_machine(translation):
    """The translation, run on sampled inputs, gives the library's own results through REPLAY,
    so that a translator whose semantics drifted from the machine's fails before any claim; and
    the library keeps, on each, what its caller keeps."""
    rng = random.Random(0x5EED)
    samples = [sampled_words(translation, rng) for _ in range(SAMPLES)]
    library = replay([(translation.name, words) for words in samples])
    for words, (_, lost) in zip(samples, library):
        if lost:
            sys.exit(f"{translation.name}: FAILS: reproduced: on {shown(translation.name, words)}"
                     f" the library does not keep what its caller keeps: {lost}")
    solver = z3.Solver()
    solver.add(*lemmas.interpreted(translation.multiplied), *translation.assumed)
    for words, (says, _) in zip(samples, library):
        solver.push()
        solver.add(*[w == v for w, v in zip(translation.words, words)])
        if solver.check() != z3.sat:
            sys.exit(f"{translation.name}: a sampled input has no run of the translation")
        translated = concrete(solver.model(), translation.result)
        solver.pop()
        if translated != says:
            sys.exit(f"{translation.name}: on {shown(translation.name, words)} the translation "
                     f"gives {translated:#x} and the library {says:#x}: the translator does not "
                     "follow the machine")
    return sum(1 for says, _ in library if says == 1)


def replayed(translation, model, kept):
    """Replays a model's input through the C API; True when the library really answers wrong, or
    (for a kept claim) fails to keep what its caller keeps."""
    words = [concrete(model, w) for w in translation.words]
    (got, lost), = replay([(translation.name, words)], single=True)
    want = rules_answer(translation.name, words)
    print(f"  counterexample: {shown(translation.name, words)}")
    if got is None:
        print(f"  through the C API {lost}")
        return True
    if kept:
        print("  through the C API the library " + (f"does not keep: {lost}" if lost else
                                                     "keeps everything its caller keeps"))
        return bool(lost)
    print(f"  through the C API the library answers {got & 0xFF} (whole result {got:#x}); "
          f"the rules answer {want}")
    return (got & 0xFF) != want or got > 1


def check(solver, translation, what, claim, kind):
    """One claim, with the refinement of the products described above. kind: "answer", "kept"
    (the replay sees it broken) or "unseen" (it cannot: the claim fails on the solver's input).
    True when proved."""
    began = time.monotonic()
    solver.push()
    solver.add(z3.Not(claim))
    outcome = solver.check()
    verdict = None
    kept = kind == "kept"
    if outcome == z3.sat and kind == "unseen":
        words = [concrete(solver.model(), w) for w in translation.words]
        print(f"  counterexample: {shown(translation.name, words)}")
        verdict = "FAILS for the input above, which the C API cannot show"
    elif outcome == z3.sat and not replayed(translation, solver.model(), kept):
        print("  the library does right there: the uninterpreted products may have chosen values "
              "that no input gives; trying again with them interpreted")
        solver.add(*lemmas.interpreted(translation.multiplied))
        outcome = solver.check()
        if outcome == z3.unsat:
            verdict = "proved for every input, with the products interpreted"
        elif outcome == z3.sat and not replayed(translation, solver.model(), kept):
            verdict = ("FAILS for the input above, which the C API cannot show" if kept else
                       "FAILS on an input the library answers right: the translation and the "
                       "machine disagree there (a translator fault)")
    solver.pop()
    if verdict is None:
        if outcome == z3.unsat:
            verdict = "proved for every input"
        elif outcome == z3.sat:
            verdict = "FAILS: reproduced, the built library is wrong for this input"
        else:
            terms = ", ".join(str(t) for t in translation.multiplied)
            verdict = (f"UNDECIDED: the lemmas and the products at {terms} could not settle it "
                       f"({solver.reason_unknown()})")
    print(f"  {verdict}: {what} ({time.monotonic() - began:.1f} s)", flush=True)
    return verdict.startswith("proved")


def prove(chosen, name):
    began = time.monotonic()
    signature = reference.FUNCTIONS[name]
    try:
        translation = chosen.translate(library_path, name, signature)
    except Unsupported as e:
        sys.exit(f"cannot translate {name}: {e}")
    true_answers = agrees_with_the_machine(translation)
    answer = signature.answer(translation.dates, translation.flag)
    result = translation.result
    terms = [a.arg(0) for a in translation.multiplied] + [d.year for d in translation.dates]
    solver = z3.Solver()
    solver.set("timeout", TIMEOUT_MS)
    solver.add(*lemmas.instances(terms, translation.multiplied), *translation.assumed)
    if solver.check() != z3.sat:
        sys.exit(f"{name}: the lemmas are unsatisfiable together: a proof would be vacuous")
    print(f"{name}: {translation.count} instructions, translated as the library runs them on "
          f"{SAMPLES} sampled inputs ({true_answers} answered true); lemmas at {len(terms)} "
          f"terms, satisfiable together ({time.monotonic() - began:.1f} s)")
    one = lambda v: z3.If(v, z3.BitVecVal(1, 8), z3.BitVecVal(0, 8))
    proved = check(solver, translation, "the result byte is the rules' answer",
                   z3.Extract(7, 0, result) == one(answer), "answer")
    proved &= check(solver, translation, "the whole 32-bit result is 0 or 1",
                    z3.Extract(31, 8, result) == 0, "answer")
    for what, claim, replayable in translation.kept:
        proved &= check(solver, translation, what, claim, "kept" if replayable else "unseen")
    return proved


def exported(path):
    if artefact.architecture(path) == "WebAssembly":
        import translate_wasm
        return translate_wasm.exports(path)
    return artefact.exports(path)


def every_export(header_names):
    """The header's functions, each exported and with a reference; the artefact's exports, each
    declared; otherwise the proof fails, naming each."""
    try:
        names = exported(library_path)
    except Unsupported as e:
        sys.exit(f"cannot read the exports: {e}")
    problems = []
    for name in sorted(names - set(header_names) - set(args.not_proved)):
        problems.append(f"{name} is exported, but the header does not declare it and the build "
                        "does not declare it as not proved: nothing proves it")
    for name in header_names:
        if name not in names:
            problems.append(f"the header declares {name}, which {library_path} does not export")
        elif name not in reference.FUNCTIONS:
            problems.append(f"{name} is exported and declared, but reference.py has no reference "
                            "for it: it cannot be proved")
        if name in args.not_proved:
            problems.append(f"{name} is declared by the header, so it must be proved, not left "
                            "as not proved")
    for name in args.not_proved:
        if name not in names:
            problems.append(f"{name} is declared as not proved, but {library_path} does not "
                            "export it")
    if problems:
        sys.exit("\n".join(problems))
    for name in args.not_proved:
        print(f"{name}: exported, not proved (the build tests it otherwise)")


try:
    header_names = reference.header_exports(args.header)
except ValueError as e:
    sys.exit(str(e))
every_export(header_names)
chosen = translator(library_path)
if args.lemmas_checked:
    print("lemmas checked by the caller")
else:
    lemma_check()
began = time.monotonic()
ok = True
for function in header_names:
    ok &= prove(chosen, function)
if not ok:
    sys.exit("not proved")
print(f"{' and '.join(header_names)} give the rules' answers for every input "
      f"({time.monotonic() - began:.1f} s)")
