"""Proves, for every input, that the built library's two functions give the reference's answers.

  prove.py LIBRARY LEMMA_PROGRAM REPLAY...

The artefact is the file users load: a Linux shared library for x86-64 or AArch64, a Windows DLL,
or the WebAssembly module. Its machine code (or bytecode) of is_valid_date and vintrel is read
from the file and translated (translate_x86_64.py, translate_aarch64.py, translate_wasm.py say
what each trusts). The inputs are every state the calling convention lets a caller leave: each
Date's fields, whatever lies beside them in their registers, the flag's register or slot with any
bits above the byte, and every other register at anything. No input is narrowed; the code has no
loops, so nothing is bounded. Claims, each for every input:

  - the result byte is the reference's answer (reference.py);
  - the whole 32-bit result is that answer, 0 or 1, as these builds promise;
  - what the convention has the callee keep is kept: the stack pointer, the registers the
    caller keeps, the return address, and every byte of the caller's frame.

REPLAY is the command that asks the library questions through its C API (replay.c, built for
the library's platform and run as its tests run it, or replay.mjs under Node.js).

First the lemma program checks the lemmas for every 32-bit number. Then, before any claim, each
function's translation runs on sampled inputs and must give what the library gives through
REPLAY, so that a translator drifting from the machine fails there; and the solver shows the
lemmas satisfiable together at the terms they are instantiated at, so that they cannot make the
proof vacuous.

A claim is first tried with the multiply by the inverse of 25 uninterpreted, which the solver
settles fast. A counterexample found that way is replayed: if the library really answers wrong,
the proof fails naming that input. If it does not, the uninterpreted multiply let the solver
choose a product no input gives, so the claim is tried again with the multiply interpreted: that
either proves it, or finds an input that is then replayed, or the proof fails saying that the
abstraction could not decide and at which terms.
"""
import random
import subprocess
import sys
import time

import z3

import lemmas
import reference
from artefact import Unsupported
from lemmas import INVERSE_25, times_inverse_25

library_path, lemma_program, replay_command = sys.argv[1], sys.argv[2], sys.argv[3:]
TIMEOUT_MS = 120_000


def translator(path):
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] == b"\0asm":
        import translate_wasm as chosen
    elif head[:4] == b"\x7fELF" and head[18:20] == (183).to_bytes(2, "little"):
        import translate_aarch64 as chosen
    else:
        import translate_x86_64 as chosen
    return chosen.translate


def lemma_check():
    began = time.monotonic()
    done = subprocess.run([lemma_program], capture_output=True, text=True)
    print(f"{done.stdout.strip()}{done.stderr.strip()} ({time.monotonic() - began:.1f} s)")
    if done.returncode != 0:
        sys.exit("the lemmas do not hold: nothing is proved")


def replay(questions):
    """The library's whole 32-bit results for (name, words) questions, through its C API."""
    lines = "".join(f"{name} {' '.join(f'{w:#x}' for w in words)}\n" for name, words in questions)
    done = subprocess.run(replay_command, input=lines, capture_output=True, text=True)
    answers = done.stdout.split()
    if done.returncode != 0 or len(answers) != len(questions):
        sys.exit(f"the replay failed ({done.returncode}): {done.stderr.strip()[-2000:]}")
    return [int(a, 16) for a in answers]


def concrete(model, term):
    return model.eval(term, model_completion=True).as_long()


def rules_answer(name, words):
    """The reference's answer for concrete words, divisibility computed in Python."""
    dates = [reference.Date(*(z3.BitVecVal(v, 32) for v in
                              (words[i] & 0xFFFFFFFF, words[i] >> 32, words[i + 1] & 0xFFFFFFFF)))
             for i in range(0, 6 if name == "vintrel" else 2, 2)]
    solver = z3.Solver()
    for d in dates:
        y = d.year.as_long()
        solver.add(reference.by25(d.year) == (y % 25 == 0), reference.by100(d.year) == (y % 100 == 0),
                   reference.by400(d.year) == (y % 400 == 0))
    solver.check()
    answer = (reference.vintrel(*dates, z3.BitVecVal(words[6] & 0xFF, 8)) if name == "vintrel"
              else reference.is_valid_date(dates[0]))
    return int(z3.is_true(solver.model().eval(answer, model_completion=True)))


def shown(name, words):
    dates = ", ".join(f"{{day {_signed(w & 0xFFFFFFFF)}, month {_signed(w >> 32)}, "
                      f"year {_signed(h & 0xFFFFFFFF)}}} (above it {h >> 32:#x})"
                      for w, h in zip(words[0:6:2], words[1:6:2]))
    flag = f", flag word {words[6]:#x}" if name == "vintrel" else ""
    return f"{name}({dates}{flag})"


def _signed(v):
    return v - (1 << 32) if v >= 1 << 31 else v


def interpreted(translation):
    """The multiply by the inverse of 25 as the machine computes it, at every term."""
    return [times_inverse_25(t) == t * INVERSE_25 for t in translation.multiplied]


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
    """The translation, run on sampled inputs, gives the library's own results through REPLAY, so
    that a translator whose semantics drifted from the machine's fails before any claim."""
    rng = random.Random(0x5EED)
    samples = [sampled_words(translation, rng) for _ in range(SAMPLES)]
    library = replay([(translation.name, words) for words in samples])
    solver = z3.Solver()
    solver.add(*interpreted(translation), *translation.assumed)
    for words, says in zip(samples, library):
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
    return sum(1 for says in library if says == 1)


def replayed(translation, model):
    """Replays a model's input through the C API; True when the library really answers wrong."""
    words = [concrete(model, w) for w in translation.words]
    got = replay([(translation.name, words)])[0]
    want = rules_answer(translation.name, words)
    print(f"  counterexample: {shown(translation.name, words)}")
    print(f"  through the C API the library answers {got & 0xFF} (whole result {got:#x}); "
          f"the rules answer {want}")
    return (got & 0xFF) != want or got > 1


def check(solver, translation, what, claim, replayable):
    """One claim, with the refinement of the multiply described above. True when proved."""
    began = time.monotonic()
    solver.push()
    solver.add(z3.Not(claim))
    outcome = solver.check()
    verdict = None
    if outcome == z3.sat and not replayable:
        words = [concrete(solver.model(), w) for w in translation.words]
        print(f"  counterexample: {shown(translation.name, words)}")
    if outcome == z3.sat and replayable and not replayed(translation, solver.model()):
        print("  the library answers right there: the uninterpreted multiply chose a product "
              "that no input gives; trying again with the multiply interpreted")
        solver.add(*interpreted(translation))
        outcome = solver.check()
        if outcome == z3.unsat:
            verdict = "proved for every input, with the multiply interpreted"
        elif outcome == z3.sat and not replayed(translation, solver.model()):
            verdict = ("FAILS on an input the library answers right: the translation and the "
                       "machine disagree there (a translator fault)")
    solver.pop()
    if verdict is None:
        if outcome == z3.unsat:
            verdict = "proved for every input"
        elif outcome == z3.sat:
            verdict = "FAILS: reproduced, the built library is wrong for this input"
            if not replayable:
                verdict = "FAILS for the input above, which the C API cannot show"
        else:
            terms = ", ".join(str(t) for t in translation.multiplied)
            verdict = (f"UNDECIDED: the lemmas and the multiply by the inverse of 25 at "
                       f"{terms} could not settle it ({solver.reason_unknown()})")
    print(f"  {verdict}: {what} ({time.monotonic() - began:.1f} s)", flush=True)
    return verdict.startswith("proved")


def prove(translate, name, answer_of):
    began = time.monotonic()
    try:
        translation = translate(library_path, name)
    except Unsupported as e:
        sys.exit(f"cannot translate {name}: {e}")
    true_answers = agrees_with_the_machine(translation)
    answer = answer_of(translation)
    result = translation.result
    terms = translation.multiplied + [d.year for d in translation.dates]
    solver = z3.Solver()
    solver.set("timeout", TIMEOUT_MS)
    solver.add(*lemmas.instances(terms), *translation.assumed)
    if solver.check() != z3.sat:
        sys.exit(f"{name}: the lemmas are unsatisfiable together: a proof would be vacuous")
    print(f"{name}: {translation.count} instructions, translated as the library runs them on "
          f"{SAMPLES} sampled inputs ({true_answers} answered true); lemmas at {len(terms)} "
          f"terms, satisfiable together ({time.monotonic() - began:.1f} s)")
    one = lambda v: z3.If(v, z3.BitVecVal(1, 8), z3.BitVecVal(0, 8))
    proved = check(solver, translation, "the result byte is the rules' answer",
                   z3.Extract(7, 0, result) == one(answer), True)
    proved &= check(solver, translation, "the whole 32-bit result is 0 or 1",
                    z3.Extract(31, 8, result) == 0, True)
    for what, claim in translation.kept:
        proved &= check(solver, translation, what, claim, False)
    return proved


translate = translator(library_path)
lemma_check()
began = time.monotonic()
ok = prove(translate, "is_valid_date", lambda t: reference.is_valid_date(t.dates[0]))
ok &= prove(translate, "vintrel", lambda t: reference.vintrel(*t.dates, t.flag))
if not ok:
    sys.exit("not proved")
print(f"both functions give the rules' answers for every input ({time.monotonic() - began:.1f} s)")
