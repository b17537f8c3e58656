"""Proves, for every input, that the built library's two functions give the reference's answers.

  prove.py LIBRARY LEMMA_PROGRAM

The artefact is the shipped form of the code: the x86-64 machine code of is_valid_date and
vintrel in the built shared library (translate_x86_64.py says what the translation trusts). The
inputs are every state the System V calling convention lets a caller leave: each Date's 12 bytes
in two registers (day and month in the first, the year in the low half of the second, whose high
half is anything), vintrel's flag in its 8-byte stack slot (any bits above the byte), and every
other register and flag at anything. No input is narrowed; the code has no loops, so nothing is
bounded. Claims, each for every input:

  - the result byte (al) is the reference's answer (reference.py);
  - the whole 32-bit result register is that answer, 0 or 1, as these builds promise;
  - rsp and the callee-saved registers come back as they were.

First the lemma program checks the lemmas for every 32-bit number. Then, before any claim, each
function's translation runs on sampled inputs and must give the library's own results through the
C API, so that a translator drifting from the machine fails there; and the solver shows the
lemmas satisfiable together at the terms they are instantiated at, so that they cannot make the
proof vacuous. A claim that fails prints the solver's counterexample, which is then fed to the
library through the C API (ctypes, with each record as two 64-bit words so that the high halves
arrive as the solver chose them): the test fails whether or not it reproduces, and says which.
"""
import ctypes
import random
import subprocess
import sys
import time

import z3

import lemmas
import reference
from lemmas import INVERSE_25, times_inverse_25
from translate_x86_64 import CALLEE_SAVED, Unsupported, translate

library_path, lemma_program = sys.argv[1], sys.argv[2]


def lemma_check():
    began = time.monotonic()
    done = subprocess.run([lemma_program], capture_output=True, text=True)
    print(f"{done.stdout.strip()}{done.stderr.strip()} ({time.monotonic() - began:.1f} s)")
    if done.returncode != 0:
        sys.exit("the lemmas do not hold: nothing is proved")


def date_in(machine, low, high):
    lo, hi = machine.entry[low], machine.entry[high]
    return reference.Date(z3.Extract(31, 0, lo), z3.Extract(63, 32, lo), z3.Extract(31, 0, hi))


def flag_slot(machine):
    """vintrel's flag argument: the 8-byte stack slot above the return address."""
    return z3.Concat(*[machine.entry_byte(8 + i) for i in reversed(range(8))])


class Record(ctypes.Structure):
    """A Date as the registers carry it: two 64-bit words, high halves included."""
    _fields_ = [("low", ctypes.c_uint64), ("high", ctypes.c_uint64)]


def concrete(model, term):
    return model.eval(term, model_completion=True).as_long()


def c_function(name):
    """The library's function through ctypes: each record as two 64-bit words, vintrel's flag slot
    as a whole 64-bit word, and the whole 32-bit result register returned."""
    function = getattr(ctypes.CDLL(library_path), name)
    function.restype = ctypes.c_uint32
    flag = [ctypes.c_uint64] if name == "vintrel" else []
    function.argtypes = [Record] * (3 if flag else 1) + flag
    return function


def rules_answer(dates, flag, answer_of):
    """The reference's answer for concrete inputs, divisibility computed in Python."""
    solver = z3.Solver()
    for d in dates:
        y = d.year.as_long()
        solver.add(reference.by25(d.year) == (y % 25 == 0), reference.by100(d.year) == (y % 100 == 0),
                   reference.by400(d.year) == (y % 400 == 0))
    solver.check()
    return z3.is_true(solver.model().eval(answer_of(dates, flag), model_completion=True))


def counterexample(name, machine, model, args):
    words = [concrete(model, machine.entry[r]) for r in args]
    records = [Record(words[i], words[i + 1]) for i in range(0, len(words), 2)]
    dates = [reference.Date(*(z3.BitVecVal(v, 32) for v in
                              (r.low & 0xFFFFFFFF, r.low >> 32, r.high & 0xFFFFFFFF)))
             for r in records]
    shown = ", ".join(f"{{day {d.day.as_signed_long()}, month {d.month.as_signed_long()}, "
                      f"year {d.year.as_signed_long()}}} (high half {r.high >> 32:#x})"
                      for d, r in zip(dates, records))
    function = c_function(name)
    if name == "vintrel":
        slot = concrete(model, flag_slot(machine))
        print(f"  counterexample: vintrel({shown}, flag slot {slot:#018x})")
        got = function(*records, slot)
        want = rules_answer(dates, z3.BitVecVal(slot & 0xFF, 8),
                            lambda d, f: reference.vintrel(d[0], d[1], d[2], f))
    else:
        print(f"  counterexample: is_valid_date({shown})")
        got = function(*records)
        want = rules_answer(dates, None, lambda d, f: reference.is_valid_date(d[0]))
    print(f"  through the C API the library answers {got & 0xFF} (result register {got:#x}); "
          f"the rules answer {int(want)}")
    if (got & 0xFF) != int(want) or got > 1:
        print("  reproduced: the built library is wrong for this input")
    else:
        print("  NOT reproduced: the translation and the machine disagree on this input")


FIELDS = [-2**31, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 255, 256, 2**16, 2**31 - 1]
YEARS = [-2**31, -400, -1, 0, 1, 4, 100, 400, 1900, 2000, 2024, 2100, 2**27, 2**31 - 1]
SAMPLES = 60


def agrees_with_the_machine(name, machine, args):
    """The translation, run on sampled inputs, gives the library's own answers through the C API.

    The multiplication by the inverse of 25 is given its value here, so that each sample has one
    answer. A translator whose semantics drifted from the machine's would fail this before any
    claim is believed."""
    rng = random.Random(0x5EED)
    function = c_function(name)
    true_answers = 0
    for _ in range(SAMPLES):
        words, solver = [], z3.Solver()
        valid_dates = rng.random() < 0.5  # then the order decides vintrel's answer
        for i in range(0, len(args), 2):
            if valid_dates:
                day, month, year = rng.randint(1, 28), rng.randint(1, 12), rng.randint(1, 2400)
            else:
                day, month, year = rng.choice(FIELDS), rng.choice(FIELDS), rng.choice(YEARS)
            low = (day & 0xFFFFFFFF) | (month & 0xFFFFFFFF) << 32
            high = (year & 0xFFFFFFFF) | rng.getrandbits(32) << 32
            words += [low, high]
        for register, value in zip(args, words):
            solver.add(machine.entry[register] == value)
        call = [Record(words[i], words[i + 1]) for i in range(0, len(words), 2)]
        if name == "vintrel":
            slot = rng.choice([0, 1, 0x80, 0xFF]) | rng.getrandbits(56) << 8
            solver.add(flag_slot(machine) == slot)
            call.append(slot)
        solver.add(*[times_inverse_25(t) == t * INVERSE_25 for t in machine.multiplied])
        if solver.check() != z3.sat:
            sys.exit(f"{name}: a sampled input has no run of the translation")
        translated = solver.model().eval(machine.regs["rax"], model_completion=True).as_long()
        library_says = function(*call)
        true_answers += library_says == 1
        if translated & 0xFFFFFFFF != library_says:
            sys.exit(f"{name}: on {[hex(w) for w in words]} the translation gives "
                     f"{translated & 0xFFFFFFFF:#x} and the library {library_says:#x}: "
                     "the translator does not follow the machine")
    return true_answers


def prove(name, args, answer_of):
    began = time.monotonic()
    try:
        machine, count = translate(library_path, name)
    except Unsupported as e:
        sys.exit(f"cannot translate {name}: {e}")
    true_answers = agrees_with_the_machine(name, machine, args)
    dates = [date_in(machine, args[i], args[i + 1]) for i in range(0, len(args), 2)]
    answer = answer_of(machine, dates)
    result = machine.regs["rax"]
    claims = [
        ("the result byte is the rules' answer",
         z3.Extract(7, 0, result) == z3.If(answer, z3.BitVecVal(1, 8), z3.BitVecVal(0, 8))),
        ("the whole 32-bit result register is 0 or 1", z3.Extract(31, 8, result) == 0),
        ("rsp and the callee-saved registers are restored",
         z3.And(machine.regs["rsp"] == machine.entry["rsp"] + 8,
                *[machine.regs[r] == machine.entry[r] for r in CALLEE_SAVED])),
    ]
    terms = machine.multiplied + [d.year for d in dates]
    facts = lemmas.instances(terms)
    solver = z3.Solver()
    solver.add(*facts)
    if solver.check() != z3.sat:
        sys.exit(f"{name}: the lemmas are unsatisfiable together: a proof would be vacuous")
    print(f"{name}: {count} instructions, translated as the library runs them on {SAMPLES} "
          f"sampled inputs ({true_answers} answered true); lemmas at {len(terms)} terms, "
          f"satisfiable together ({time.monotonic() - began:.1f} s)")
    proved = True
    for what, claim in claims:
        began = time.monotonic()
        solver.push()
        solver.add(z3.Not(claim))
        outcome = solver.check()
        verdict = ("proved for every input" if outcome == z3.unsat else
                   "FAILS" if outcome == z3.sat else "UNKNOWN")
        print(f"  {verdict}: {what} ({time.monotonic() - began:.1f} s)", flush=True)
        if outcome == z3.sat:
            counterexample(name, machine, solver.model(), args)
        proved &= outcome == z3.unsat
        solver.pop()
    return proved


lemma_check()
ok = prove("is_valid_date", ["rdi", "rsi"],
           lambda m, d: reference.is_valid_date(d[0]))
ok &= prove("vintrel", ["rdi", "rsi", "rdx", "rcx", "r8", "r9"],
            lambda m, d: reference.vintrel(d[0], d[1], d[2], z3.Extract(7, 0, flag_slot(m))))
if not ok:
    sys.exit("not proved")
print("both functions give the rules' answers for every input")
