"""Every instruction form a translator reads, run on the machine and compared with the
translator's meaning of it.

  semantics.py [--states N] x86-64 HARNESS...
  semantics.py [--states N] --assembler AS AArch64 HARNESS...
  semantics.py [--states N] WebAssembly NODE

HARNESS is the command that runs machine.c (with the preset's runner before it, qemu for
AArch64); NODE runs machine.mjs.

The forms come from the translators' own tables (FORMS in translate_x86_64.py and
translate_aarch64.py, OPCODES in translate_wasm.py), so that a form a translator starts to read
is run here too. Each form is written out as instructions (operands chosen at random, once all
the same register where it has several of one kind; immediates from the edges of their range and
at random), assembled by the target's assembler, and decoded again, which must give the form's
mnemonic and signature. Each instruction runs from many states (edge values and random ones in
every register, flag and byte of the stack window): on this processor (x86-64) or under qemu
(AArch64) through machine.c, or under Node.js in a module built for it (WebAssembly,
machine.mjs). The translator runs the same instruction symbolically from the same state; every
register, flag and byte of memory it gives must be the machine's, or, where the translator leaves
a value unknown (a flag the manual leaves undefined), must admit it. Any difference fails, naming
the instruction, the state and the values; so does a form that the translator refuses or that
cannot be written.

About N states run each form: VINTREL_MACHINE_STATES (8 unless set), or --states. From 32 states
on, the forms are shared among as many processes as this one may use cores.
"""
import argparse
import os
import random
import json
import re
import struct
import subprocess
import sys
import tempfile
import time

import capstone
import z3

import lemmas
from artefact import Frame, Unsupported

EDGES_64 = [0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000,
            0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 2**64 - 1,
            0x1122334455667788, lemmas.INVERSE_25, lemmas.RECIPROCAL_100, 31, 32, 63, 64, 65]
RECORD_STATE = 32 * 8 + 16 + 32 * 16
WINDOW_SIZE = 1024  # machine.c's
MIDDLE = WINDOW_SIZE // 2  # the stack pointer of every state, in the window
REACH = 256  # how far memory operands reach from the stack pointer
BASE_OFFSET = 64  # the second base register holds the stack pointer plus this


def edge_or_random(rng, bits):
    if rng.random() < 0.5:
        value = rng.choice(EDGES_64)
        if rng.random() < 0.3:
            value = (-value) & (2**64 - 1)
        return value & ((1 << bits) - 1)
    return rng.getrandbits(bits)


# Each lane width's edge values.
LANE_EDGES = {w: (0, 1, (1 << w) - 1, 1 << (w - 1), (1 << (w - 1)) - 1,
                  lemmas.INVERSE_25 & ((1 << w) - 1)) for w in (8, 16, 32, 64)}


def vector_value(rng):
    """A 128-bit value: lanes of edges or random bits."""
    width = rng.choice((8, 16, 32, 64))
    edges, value = LANE_EDGES[width], 0
    for lane in range(128 // width):
        part = rng.choice(edges) if rng.random() < 0.5 else rng.getrandbits(width)
        value |= part << (lane * width)
    return value


def spread(states):
    """How many instances of a form to write, and how many states to run each on, for about
    states runs of each form: two at least (distinct registers, and one register throughout)."""
    instances = min(max(states, 2), 2 + states // 16)
    return instances, -(-states // instances)


class Failures:
    """Differences, a few shown for each form, and every form that has one named."""

    def __init__(self):
        self.count, self.lines, self.forms = 0, [], {}

    def add(self, form, line):
        self.count += 1
        self.forms[form] = self.forms.get(form, 0) + 1
        if self.forms[form] <= 2 and len(self.lines) < 40:
            self.lines.append(line)

    def report(self):
        return "\n".join(self.lines + ["forms that differ: " + ", ".join(
            f"{form} ({n})" for form, n in sorted(self.forms.items()))])


def assemble(assembler, header, lines):
    """Each line assembled alone at a 16-byte boundary: the bytes of each, or None for a line
    the assembler refuses."""
    with tempfile.TemporaryDirectory() as folder:
        source, obj = os.path.join(folder, "forms.s"), os.path.join(folder, "forms.o")
        refused = set()
        while True:
            with open(source, "w") as f:
                f.write(header + "".join(f".balign 16\n{'nop' if i in refused else line}\n"
                                         for i, line in enumerate(lines)))
            done = subprocess.run(assembler + [source, "-o", obj], capture_output=True, text=True)
            if done.returncode == 0:
                break
            first = header.count("\n") + 1  # the file's line of the first .balign
            bad = set()
            for message in done.stderr.splitlines():
                parts = message.split(":")
                if len(parts) > 2 and parts[0] == source and parts[1].isdigit():
                    bad.add((int(parts[1]) - first) // 2)
            if not bad - refused:
                sys.exit(f"the assembler fails:\n{done.stderr[-3000:]}")
            refused |= bad
        binary = os.path.join(folder, "forms.bin")
        objcopy = assembler[0][:-2] + "objcopy" if assembler[0].endswith("as") else "objcopy"
        subprocess.run([objcopy, "-O", "binary", "--only-section=.text", obj, binary], check=True)
        with open(binary, "rb") as f:
            code = f.read()
    return [None if i in refused else code[16 * i:16 * i + 16] for i in range(len(lines))]


class Harness:
    """machine.c, started: the address a return lands on after the slot and the stack pointer
    of every state (the middle of the window), then the run of the cases."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        head = self.process.stdout.read(16)
        if len(head) != 16:
            self.fail()
        after, window = struct.unpack("<2Q", head)
        self.addresses = (after, window + MIDDLE)

    def fail(self):
        self.process.kill()
        _, err = self.process.communicate()
        sys.exit(f"the harness failed ({self.process.returncode}): {err.decode()[-2000:]}")

    def run(self, cases):
        """Runs (code, gpr, flags, vectors, window) cases: their states after."""
        data = bytearray()
        for code, gpr, flags, vectors, window in cases:
            data += code + struct.pack("<32Q", *gpr) + struct.pack("<2Q", flags, 0)
            data += b"".join(v.to_bytes(16, "little") for v in vectors) + bytes(window)
        out, err = self.process.communicate(bytes(data))
        if self.process.returncode != 0 or len(out) != len(cases) * (RECORD_STATE + WINDOW_SIZE):
            sys.exit(f"the harness failed ({self.process.returncode}): {err.decode()[-2000:]}")
        states, at = [], 0
        for _ in cases:
            gpr = struct.unpack_from("<32Q", out, at)
            flags, = struct.unpack_from("<Q", out, at + 256)
            vectors = [int.from_bytes(out[at + 272 + 16 * i:at + 288 + 16 * i], "little")
                       for i in range(32)]
            window = out[at + RECORD_STATE:at + RECORD_STATE + WINDOW_SIZE]
            states.append((gpr, flags, vectors, window))
            at += RECORD_STATE + WINDOW_SIZE
        return states


def free_variables(expression, candidates):
    """The candidates (name: variable) that occur in the expression."""
    tokens = set(re.findall(r"\|([^|]*)\||([^\s()|]+)", expression.sexpr()))
    names = {a or b for a, b in tokens}
    return {name: var for name, var in candidates.items() if name in names}


def shown(wrong):
    value = lambda v: f"{v:#x}" if isinstance(v, int) else str(v)
    return "; ".join(f"{what}: the translator gives {value(t)}, the machine {value(m)}"
                     for what, t, m in wrong)


class Meaning:
    """What the translator makes of one instruction: the outputs it leaves as they were at entry,
    and the others packed into one bit-vector, to be evaluated on each state at once."""

    def __init__(self, outputs, entry, multiplied, unknown):
        """outputs: (what, expression); entry: {what: (name, variable)}, the variables of every
        input the instruction may read; unknown: the pattern of the translator's unknowns."""
        interpretation = [(a, lemmas.interpretation(a)) for a in multiplied]
        self.unknown = unknown
        self.same, self.changed = [], []
        for what, e in outputs:
            name, var = entry.get(what, (None, None))
            if var is not None and e.get_id() == var.get_id():
                self.same.append((what, name))
                continue
            if interpretation:
                e = z3.substitute(e, *interpretation)
            self.changed.append((what, z3.simplify(e)))
        bits = [z3.If(e, z3.BitVecVal(1, 1), z3.BitVecVal(0, 1)) if z3.is_bool(e) else e
                for _, e in self.changed]
        self.widths = [b.size() for b in bits]
        self.packed = z3.Concat(*bits) if len(bits) > 1 else (bits[0] if bits else None)
        variables = free_variables(self.packed, dict(entry.values())) if bits else {}
        # Each input's name, variable and sort (None for a Boolean), taken once: every state
        # makes values of them.
        self.variables = [(name, var, None if z3.is_bool(var) else var.sort())
                          for name, var in variables.items()]

    def differences(self, inputs, machine_values):
        """The outputs whose values differ from the machine's, with both."""
        wrong = [(what, inputs[name], machine_values[what]) for what, name in self.same
                 if inputs[name] != machine_values[what]]
        if self.packed is None:
            return wrong
        pairs = [(var, z3.BoolVal(bool(inputs[name])) if sort is None
                  else z3.BitVecVal(inputs[name], sort))
                 for name, var, sort in self.variables]
        got = z3.simplify(z3.substitute(self.packed, *pairs))
        if z3.is_bv_value(got):
            value, at = got.as_long(), sum(self.widths)
            for (what, _), width in zip(self.changed, self.widths):
                at -= width
                part = (value >> at) & ((1 << width) - 1)
                if part != machine_values[what]:
                    wrong.append((what, part, machine_values[what]))
            return wrong
        # Unknowns left (flags the manual leaves undefined): the translator must admit the
        # machine's values.
        open_claims = []
        for what, e in self.changed:
            value = z3.simplify(z3.substitute(e, *pairs))
            want = machine_values[what]
            if z3.is_true(value) or z3.is_false(value):
                if z3.is_true(value) != bool(want):
                    wrong.append((what, int(z3.is_true(value)), want))
            elif z3.is_bv_value(value):
                if value.as_long() != want:
                    wrong.append((what, value.as_long(), want))
            else:
                open_claims.append((what, value, want))
        # An unknown alone, in one output, admits any value; anything else asks the solver.
        lone = [v for _, v, _ in open_claims
                if z3.is_const(v) and re.fullmatch(self.unknown, v.decl().name())]
        open_claims = [c for c in open_claims
                       if sum(1 for v in lone if v.get_id() == c[1].get_id()) != 1]
        if open_claims and not wrong:
            solver = z3.Solver()
            solver.add(*[v == (z3.BoolVal(bool(w)) if z3.is_bool(v) else z3.BitVecVal(w, v.size()))
                         for _, v, w in open_claims])
            if solver.check() != z3.sat:
                wrong += [(what, str(v), w) for what, v, w in open_claims]
        return wrong


class Processor:
    """What the x86-64 and AArch64 checks share: the machine's state as the translator's
    outputs and inputs. A subclass names its general registers in the harness's order (gpr),
    its vector registers (vectors), its stack pointer (pointer) and its flags' bits, and reads a
    register of the translator's machine now (current) and at entry (entry). It also names its
    translator module, how its forms are written in it (read_as), the longest instruction, the
    frame's base register (base), the no-op that pads the slot and the translator's machine for a
    frame (new_machine)."""

    def read_as(self, form):
        return form

    def decodes_as(self, code, mnemonic, form):
        """The first instruction of code, whether it is mnemonic in form, and what it reads as."""
        insn = next(self.disassembler.disasm(code[:self.longest], 0x10100000), None)
        if insn is None:
            return None, False, "nothing"
        signature = self.translator.signature(insn)
        ok = insn.mnemonic == mnemonic and signature == self.read_as(form)
        return insn, ok, f"{insn.mnemonic} {insn.op_str} ({signature})"

    def slot(self, code, insn):
        """The harness's 16-byte slot: the instruction, then no-ops."""
        return code[:insn.size].ljust(16, self.no_op)

    def machine(self, insn, based):
        """The translator's machine after insn, from the state the harness sets up: the stack
        pointer in its window and, for an instruction that reads the frame's base register, that
        register a fixed distance above it."""
        machine = self.new_machine(Frame(self.pointer, REACH + 16, REACH + 16))
        if based:
            self.registers(machine)[self.base] = self.entry(machine, self.pointer) + BASE_OFFSET
        machine.step(insn)
        return machine

    def meaning(self, machine):
        registers = self.gpr + self.vectors
        outputs = [(r, self.current(machine, r)) for r in registers]
        outputs += [(f, machine.flags[f]) for f in self.flag_bits]
        outputs += [(f"[{self.pointer}{o:+d}]", byte) for o, byte in machine.stack.items()]
        if machine.returned_to is not None:
            outputs.append(("the return address", machine.returned_to))
        entry = {r: (f"t.{r}", self.entry(machine, r)) for r in registers}
        entry.update({f: (f"t.{f}.entry", machine.entry_flags[f]) for f in self.flag_bits})
        entry.update({f"[{self.pointer}{o:+d}]": (f"t.stack[{o}]", machine.entry_byte(o))
                      for o in machine.stack})
        entry.update({f"stack{o}": (f"t.stack[{o}]", v) for o, v in machine.entry_stack.items()})
        return Meaning(outputs, entry, machine.multiplied, r"t\.\w+\.\d+")

    def inputs(self, machine, state):
        gpr, flags, vectors, window = state
        inputs = {f"t.{r}": gpr[i] for i, r in enumerate(self.gpr)}
        inputs.update({f"t.{r}": vectors[i] for i, r in enumerate(self.vectors)})
        inputs.update({f"t.{f}.entry": (flags >> b) & 1 for f, b in self.flag_bits.items()})
        inputs.update({f"t.stack[{o}]": window[MIDDLE + o] for o in machine.entry_stack})
        return inputs

    def values(self, machine, after_state, addresses):
        gpr, flags, vectors, window = after_state
        values = {r: gpr[i] for i, r in enumerate(self.gpr)}
        values.update({r: vectors[i] for i, r in enumerate(self.vectors)})
        values.update({f: (flags >> b) & 1 for f, b in self.flag_bits.items()})
        values.update({f"[{self.pointer}{o:+d}]": window[MIDDLE + o] for o in machine.stack})
        values["the return address"] = addresses[0]
        return values

    def describe(self, state):
        gpr, flags, _, _ = state
        return " ".join(f"{r}={gpr[i]:#x}" for i, r in enumerate(self.gpr)) + \
            f" flags={flags:#x}"


class X86(Processor):
    """x86-64, natively: forms from translate_x86_64.RAW_FORMS, Intel syntax for GNU as."""
    header = ".intel_syntax noprefix\n"
    names64 = ["rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"] + \
        [f"r{i}" for i in range(8, 16)]
    by_width = {64: names64,
                32: ["eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"] +
                [f"r{i}d" for i in range(8, 16)],
                16: ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"] +
                [f"r{i}w" for i in range(8, 16)],
                8: ["al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil"] +
                [f"r{i}b" for i in range(8, 16)] + ["ah", "ch", "dh", "bh"]}
    size_names = {8: "byte", 16: "word", 32: "dword", 64: "qword", 128: "xmmword"}
    immediates = {"i8": (-128, 127), "i16": (-2**15, 2**15 - 1), "i32": (-2**31, 2**31 - 1),
                  "i64": (-2**63, 2**63 - 1), "u8": (0, 255)}
    flag_bits = {"cf": 0, "zf": 6, "sf": 7, "of": 11}
    gpr, vectors, pointer, base = names64, [f"xmm{i}" for i in range(16)], "rsp", "rbp"
    longest, no_op = 15, b"\x90"

    def __init__(self, args):
        import translate_x86_64
        self.translator = translate_x86_64
        self.assembler = ["as", "--64"]
        self.disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64)
        self.disassembler.detail = True

    def forms(self):
        return [(m, f, f) for m, (_, fs) in sorted(self.translator.RAW_FORMS.items())
                for f in sorted(fs)]

    def immediate(self, kind, k, rng):
        low, high = self.immediates[kind]
        edges = [0, 1, -1, low, high, 2, 7, 8, 15, 16, 27, 31, 32, 63, 64,
                 lemmas.INVERSE_25 - 2**32, lemmas.RECIPROCAL_100]
        edges = [e for e in edges if low <= e <= high]
        return edges[k % len(edges)] if k < len(edges) else rng.randint(low, high)

    def render(self, mnemonic, form, k, same, rng):
        """Instance k of a form: its text, and whether its memory is addressed from rbp (which
        then holds rsp + BASE_OFFSET)."""
        kinds = form.split(",") if form else []
        base = "rbp" if k % 2 else "rsp"
        chosen, parts, memory = {}, [], False
        for kind in kinds:
            if kind[0] == "r" or kind == "x":
                key = kind
                if same and key in chosen:
                    parts.append(chosen[key])
                    continue
                name = (f"xmm{rng.randrange(16)}" if kind == "x" else
                        rng.choice(self.by_width[int(kind[1:])]))
                chosen[key] = name
                parts.append(name)
            elif kind[0] == "m":
                w = int(kind[1:])
                size, memory = w // 8, True
                disp = size * rng.randint(-128 // size, 128 // size - 1) - \
                    (BASE_OFFSET if base == "rbp" else 0)
                parts.append(f"{self.size_names[w]} ptr [{base} {'+' if disp >= 0 else '-'} "
                             f"{abs(disp)}]")
            elif kind[0] == "a":
                terms = []
                if rng.random() < 0.8:
                    terms.append(rng.choice(self.names64))
                if rng.random() < 0.7:
                    terms.append(f"{rng.choice([n for n in self.names64 if n != 'rsp'])}*"
                                 f"{rng.choice((1, 2, 4, 8))}")
                terms.append(str(rng.choice((0, 8, -1, 2**31 - 1, -2**31,
                                             rng.randint(-2**31, 2**31 - 1)))))
                parts.append("[" + " + ".join(terms).replace("+ -", "- ") + "]")
            elif kind == "cl":
                parts.append("cl")
            elif kind == "one":
                parts.append("1")
            else:
                parts.append(str(self.immediate(kind, k, rng)))
        return mnemonic + (" " + ", ".join(parts) if parts else ""), memory and base == "rbp"

    def state(self, rng, mnemonic, based, addresses):
        after, stack = addresses
        gpr = [edge_or_random(rng, 64) for _ in range(16)] + [0] * 16
        gpr[4] = stack
        if based:
            gpr[5] = stack + BASE_OFFSET
        flags = 0x2 | sum(1 << b for b in (0, 2, 4, 6, 7, 11) if rng.random() < 0.5)
        vectors = [vector_value(rng) for _ in range(16)] + [0] * 16
        window = bytearray(rng.randbytes(WINDOW_SIZE))
        if mnemonic == "ret":
            window[MIDDLE:MIDDLE + 8] = after.to_bytes(8, "little")
        return gpr, flags, vectors, window

    def read_as(self, form):
        return self.translator.read_as(form)

    def new_machine(self, frame):
        return self.translator.Machine("t", "sysv", frame)

    def registers(self, machine):
        return machine.regs

    def current(self, machine, name):
        return machine.regs[name]

    def entry(self, machine, name):
        return machine.entry[name]


CONDITION_NAMES = ["eq", "ne", "hs", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt",
                   "le"]
ELEMENT_BITS = {"b": 8, "h": 16, "s": 32, "d": 64}


def bitmask_immediate(rng, width):
    """A logical immediate of AArch64: a rotated run of ones in an element of 2 to 64 bits,
    repeated across the width."""
    element = rng.choice([e for e in (2, 4, 8, 16, 32, 64) if e <= width])
    ones = rng.randint(1, element - 1)
    pattern = (1 << ones) - 1
    turn = rng.randrange(element)
    pattern = ((pattern >> turn) | (pattern << (element - turn))) & ((1 << element) - 1)
    value = 0
    for i in range(width // element):
        value |= pattern << (i * element)
    return value


class AArch64(Processor):
    """AArch64 under qemu: forms from translate_aarch64.FORMS with their templates."""
    header = ""
    flag_bits = {"n": 31, "z": 30, "c": 29, "v": 28}
    gpr, vectors = [f"x{i}" for i in range(31)] + ["sp"], [f"v{i}" for i in range(32)]
    pointer, base, longest, no_op = "sp", "x29", 4, b"\0"

    def __init__(self, args):
        import translate_aarch64
        self.translator = translate_aarch64
        self.assembler = [args.assembler]
        self.disassembler = capstone.Cs(capstone.CS_ARCH_ARM64, capstone.CS_MODE_ARM)
        self.disassembler.detail = True

    def forms(self):
        return [(m, sig, t) for m, table in sorted(self.translator.FORMS.items())
                for sig, (_, templates) in sorted(table.items()) for t in templates]

    def field(self, kind, k, rng, chosen, same, base):
        """The text of one template field."""
        def register(prefix, count=31):
            key = prefix
            if same and key in chosen:
                return chosen[key]
            avoid = {29} if base == "x29" else set()
            n = rng.choice([i for i in range(count) if i not in avoid])
            chosen[key] = f"{prefix}{n}"
            return chosen[key]

        def pick(edges, low, high):
            return edges[k % len(edges)] if k < len(edges) and rng.random() < 0.7 else \
                rng.randint(low, high)

        if kind in ("x", "w"):
            return register(kind)
        if kind in ("b", "h", "s", "d", "q"):
            return register(kind, 32)
        if kind.startswith(("vshl.", "vshr.")):
            w = ELEMENT_BITS[kind[-1]]
            return str(rng.randint(0, w - 1) if kind[1:4] == "shl" else rng.randint(1, w))
        if kind.startswith("v"):
            count = 16 if kind.startswith("v0_15") else 32
            arrangement = kind.split(".")[1]
            return register("v", count) + "." + arrangement
        if kind.startswith("lane."):
            lanes_of = {"b": 16, "h": 8, "s": 4, "d": 2, "8b": 8}[kind[5:]]
            return str(rng.randrange(lanes_of))
        if kind == "cc":
            return rng.choice(CONDITION_NAMES)
        bits = {"u12": 12, "u5": 5, "nzcv": 4, "u16": 16, "u8": 8}.get(kind)
        if bits:
            return str(pick([0, 1, (1 << bits) - 1, 1 << (bits - 1)], 0, (1 << bits) - 1))
        if kind == "u12_16":
            return str(16 * rng.randint(0, 255))
        if kind == "u1_4":
            return str(rng.randint(1, 4))
        if kind in ("sh64", "sh32"):
            w = int(kind[2:])
            return str(pick([0, 1, w - 1, w // 2], 0, w - 1))
        if kind in ("shift64", "shift32"):  # a shifted register's amount: 0 prints no shift
            w = int(kind[5:])
            return str(pick([1, w - 1, w // 2], 1, w - 1))
        if kind in ("hw64", "hw32"):
            return str(rng.choice((0, 16, 32, 48) if kind == "hw64" else (0, 16)))
        if kind in ("bm64", "bm32"):
            return hex(bitmask_immediate(rng, int(kind[2:])))
        if kind in ("bf64", "bf32"):
            w = int(kind[2:])
            lsb = rng.randrange(w)
            return f"{lsb}, #{rng.randint(1, w - lsb)}"
        if kind == "bytemask":
            return hex(sum(0xFF << (8 * i) for i in range(8) if rng.random() < 0.5))
        if kind == "byteshift":
            return str(rng.choice((8, 16, 24)))
        if kind == "msl":
            return str(rng.choice((8, 16)))
        return self.address(kind, rng, base)

    def address(self, kind, rng, base):
        """A memory operand reaching the window from sp or from x29 (sp + BASE_OFFSET)."""
        shift = BASE_OFFSET if base == "x29" else 0
        size = int(re.sub(r"\D", "", kind) or "1") if not kind.startswith("lanepost") else \
            ELEMENT_BITS[kind[-1]] // 8
        if kind.startswith("mem.u"):
            offset = size * rng.randint(shift // size, (REACH - size) // size)
            return f"[{base}, #{offset - shift}]"
        if kind.startswith("mem.s"):
            return f"[{base}, #{rng.randint(-REACH + shift, REACH - 16 - shift) }]"
        if kind.startswith(("pairpre", "pairpost", "pair")):
            offset = size * rng.randint(-REACH // size // 2, REACH // size // 2 - 2)
            if kind.startswith("pairpre"):
                return f"[{base}, #{offset - offset % 16}]!"
            if kind.startswith("pairpost"):
                return f"[{base}], #{offset - offset % 16}"
            return f"[{base}, #{offset}]"
        if kind.startswith("pre"):
            return f"[{base}, #{16 * rng.randint(-8, 7)}]!"
        if kind.startswith("post"):
            return f"[{base}], #{16 * rng.randint(-8, 7)}"
        if kind == "mem0":
            return f"[{base}]"
        if kind.startswith("lanepost"):
            return f"[{base}], #{size}"
        raise KeyError(f"no template field <{kind}>")

    def render(self, mnemonic, template, k, same, rng):
        base = "x29" if k % 2 and ("<mem" in template or "<p" in template or
                                   "<lanepost" in template) else "sp"
        writes_back = "<pre" in template or "<post" in template or "pairp" in template or \
            "<lanepost" in template
        same = same and not template.startswith("ldp") and not writes_back
        chosen = {}
        text = re.sub(r"<([^>]+)>", lambda m: self.field(m.group(1), k, rng, chosen, same, base),
                      template)
        return text, base == "x29"

    def state(self, rng, mnemonic, based, addresses):
        after, stack = addresses
        gpr = [edge_or_random(rng, 64) for _ in range(31)] + [stack]
        if based:
            gpr[29] = stack + BASE_OFFSET
        if mnemonic == "ret":
            gpr[30] = after
        flags = rng.getrandbits(4) << 28
        vectors = [vector_value(rng) for _ in range(32)]
        return gpr, flags, vectors, bytearray(rng.randbytes(WINDOW_SIZE))

    def new_machine(self, frame):
        return self.translator.Machine("t", frame)

    def registers(self, machine):
        return machine.x

    def current(self, machine, name):
        return machine.v[name] if name[0] == "v" else machine.x[name]

    def entry(self, machine, name):
        return machine.entry_v[name] if name[0] == "v" else machine.entry_x[name]


def share(forms, part):
    """This process's share of the forms: part is (index, count)."""
    index, count = part
    return forms[index::count]


def on_the_machine(target, args):
    """The check for a processor: every form written, assembled, decoded, translated and run."""
    rng, state_rng = random.Random(0x5EED + args.part[0]), random.Random(0xCA5E + args.part[0])
    failures = Failures()
    forms = share(target.forms(), args.part)
    per_form, per_instance = spread(args.states)
    # (mnemonic, signature, template or form, instance number)
    wanted = [(m, sig, t, k) for m, sig, t in forms for k in range(per_form)]
    found = {}  # index in wanted: (text, code, insn, based)
    pending = list(range(len(wanted)))
    last_error = {}
    for attempt in range(8):
        rendered = []
        for i in pending:
            m, sig, t, k = wanted[i]
            several = len(re.findall(r"<[xwbhsdqv]", t)) > 1 or \
                len([p for p in t.split(",") if p[:1] in "rx"]) > 1
            rendered.append((i,) + target.render(m, t, k, k == 1 and attempt < 4 and several,
                                                 rng))
        codes = assemble(target.assembler, target.header, [text for _, text, _ in rendered])
        pending = []
        for (i, text, based), code in zip(rendered, codes):
            m, sig, t, k = wanted[i]
            if code is None:
                last_error[i] = f"the assembler refuses {text}"
                pending.append(i)
                continue
            insn, ok, got = target.decodes_as(code, m, sig)
            if not ok:
                last_error[i] = f"{text} assembles to {got}"
                pending.append(i)
                continue
            found[i] = (text, code, insn, based)
        if not pending:
            break
    for i in pending:
        m, sig, t, _ = wanted[i]
        failures.add(f"{m} {t}", f"the form {sig} of {m} cannot be written as {t}: "
                                 f"{last_error[i]}")

    harness = Harness(args.harness)
    after = harness.addresses
    cases, checks = [], []
    for i, (text, code, insn, based) in sorted(found.items()):
        m, sig, t, _ = wanted[i]
        try:
            machine = target.machine(insn, based)
        except Unsupported as e:
            failures.add(f"{m} {t}", f"{text}: the translator refuses its own form {sig}: {e}")
            continue
        meaning = target.meaning(machine)
        for _ in range(per_instance):
            state = target.state(state_rng, m, based, after)
            cases.append((target.slot(code, insn),) + state)
            checks.append((f"{m} {t}", text, machine, meaning, state))
    began = time.monotonic()
    states = harness.run(cases)
    ran = time.monotonic() - began
    for (form, text, machine, meaning, state), after_state in zip(checks, states):
        wrong = meaning.differences(target.inputs(machine, state),
                                    target.values(machine, after_state, after))
        window, window_after = state[3], after_state[3]
        if window != window_after:
            touched = {MIDDLE + o for o in machine.stack}
            wrong += [(f"[sp{i - MIDDLE:+d}]", window[i], window_after[i])
                      for i in range(WINDOW_SIZE)
                      if i not in touched and window[i] != window_after[i]]
        if wrong:
            failures.add(form, f"{text}: {shown(wrong)} (from {target.describe(state)})")
    return forms, len(cases), ran, failures


def leb(value, signed=False):
    """value in LEB128."""
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        done = (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40) if signed \
            else value == 0
        out.append(byte | (0 if done else 0x80))
        if done:
            return bytes(out)


def wasm_module(params, results, locals_, code, memory, global_type):
    """A module of one function f (params -> results, with locals), its memory and a mutable
    global g exported when asked for."""
    def section(number, content):
        return bytes([number]) + leb(len(content)) + content

    def vector(items):
        return leb(len(items)) + b"".join(items)

    types = section(1, vector([b"\x60" + vector([bytes([t]) for t in params]) +
                               vector([bytes([t]) for t in results])]))
    functions = section(3, vector([b"\x00"]))
    memories = section(5, vector([b"\x00\x01"])) if memory else b""
    globals_ = section(6, vector([bytes([global_type, 1, 0x41 if global_type == 0x7F else 0x42,
                                         0, 0x0B])])) if global_type else b""
    exports = [vector([b"f"])[0:0] + leb(1) + b"f\x00\x00"]
    if memory:
        exports.append(leb(6) + b"memory\x02\x00")
    if global_type:
        exports.append(leb(1) + b"g\x03\x00")
    body = vector([leb(1) + bytes([t]) for t in locals_]) + code + b"\x0b"
    return (b"\0asm\x01\0\0\0" + types + functions + memories + globals_ +
            section(7, vector(exports)) + section(10, vector([leb(len(body)) + body])))


def wasm_tests(tw):
    """For each opcode of translate_wasm.OPCODES, the functions that run it: (label, params,
    results, locals, code, memory, global type)."""
    I32, I64 = tw.I32, tw.I64
    get = lambda i: b"\x20" + leb(i)
    tests = []
    for opcode, op in sorted(tw.OPCODES.items()):
        code = bytes([opcode])
        label = f"{opcode:#04x} {op.name}"
        for t in (I32, I64) if op.any_type else (None,):
            name = f"{label} ({tw.TYPE_NAMES[t]})" if t else label
            if op.name == "nop":
                tests.append((name, [I32], [I32], [], get(0) + code, False, None))
            elif op.name == "drop":
                tests.append((name, [t, t], [t], [], get(0) + get(1) + code, False, None))
            elif op.name == "select":
                tests.append((name, [t, t, I32], [t], [], get(0) + get(1) + get(2) + code, False,
                              None))
            elif op.name == "local.get":
                tests += [(f"{name} of a parameter", [t], [t], [t], code + leb(0), False, None),
                          (f"{name} of a local", [t], [t], [t], code + leb(1), False, None)]
            elif op.name == "local.set":
                tests.append((name, [t, t], [t], [], get(1) + code + leb(0) + get(0), False, None))
            elif op.name == "local.tee":
                tests.append((name, [t], [t, t], [t], get(0) + code + leb(1) + get(1), False, None))
            elif op.name == "global.get":
                tests.append((name, [], [t], [], code + leb(0), False, t))
            elif op.name == "global.set":
                tests.append((name, [t], [], [], get(0) + code + leb(0), False, t))
            elif op.immediate in (I32, I64):
                width = tw.WIDTH[op.immediate]
                for value in (0, 1, -1, 100, -(1 << (width - 1)), (1 << (width - 1)) - 1,
                              lemmas.INVERSE_25 - (1 << 32)):
                    tests.append((f"{name} {value}", [], [op.immediate], [],
                                  code + leb(value, signed=True), False, None))
            elif op.immediate == "memarg":
                size = {0x28: 4, 0x29: 8}.get(opcode) or int(re.search(r"load(\d+)", op.name)
                                                           .group(1)) // 8
                for offset in range(0, 13 - size):
                    tests.append((f"{name} offset={offset}", [I32], list(op.pushes), [],
                                  get(0) + code + b"\x00" + leb(offset), True, None))
            elif op.divisors:
                for divisor in op.divisors:
                    tests.append((f"{name} by {divisor}", [I32], [I32], [],
                                  get(0) + b"\x41" + leb(divisor - (1 << 32) if divisor >= 1 << 31
                                                         else divisor, signed=True) + code,
                                  False, None))
            else:
                tests.append((name, list(op.pops), list(op.pushes), [],
                              b"".join(get(i) for i in range(len(op.pops))) + code, False, None))
    return tests


def webassembly(args):
    """The check for WebAssembly: each test module run by Node.js (machine.mjs), and by the
    translator."""
    import translate_wasm as tw
    rng = random.Random(0x5EED + args.part[0])
    failures = Failures()
    tests = share(wasm_tests(tw), args.part)
    cases, checks = [], []
    for label, params, results, locals_, code, memory, global_type in tests:
        data = wasm_module(params, results, locals_, code, memory, global_type)
        types, functions, globals_, _, bodies = tw.module_parts(data)
        start, end = bodies[0]
        try:
            machine, _ = tw.run_body(data, start, end, params, [], globals_, "t")
        except Unsupported as e:
            failures.add(label, f"{label}: the translator refuses its own form: {e}")
            continue
        if len(machine.stack) != len(results):
            failures.add(label, f"{label}: the translator leaves {len(machine.stack)} values")
            continue
        outputs = [(f"result {i}", v) for i, v in enumerate(machine.stack)]
        outputs += [(f"global {i}", g) for i, g in enumerate(machine.globals)]
        entry = {f"global {i}": (f"t.global{i}", g) for i, g in enumerate(machine.entry_globals)}
        entry.update({f"param{i}": (f"t.param{i}", p) for i, p in enumerate(machine.params)})
        entry.update({f"record{k}": (f"t.record{k[0]}[{k[1]}]", b)
                      for k, b in machine.records.items()})
        meaning = Meaning(outputs, entry, machine.multiplied, r"t\.\w+\.\d+")
        runs = []
        for _ in range(args.states):
            values = [edge_or_random(rng, tw.WIDTH[t]) for t in params]
            run = {"args": [str(v) for v in values], "wide": [t == tw.I64 for t in params]}
            inputs = {f"t.param{i}": v for i, v in enumerate(values)}
            if memory:
                address = rng.randrange(16, 65536 - 32)
                values[0] = address
                run["args"][0] = str(address)
                inputs["t.param0"] = address
                record = rng.randbytes(12)
                run["memory"] = [address, record.hex()]
                inputs.update({f"t.record0[{o}]": record[o] for o in range(12)})
            if global_type:
                value = edge_or_random(rng, tw.WIDTH[global_type])
                run["global"] = str(value)
                inputs["t.global0"] = value
            runs.append(run)
            checks.append((label, meaning, inputs, values))
        cases.append({"module": data.hex(), "runs": runs})
    began = time.monotonic()
    done = subprocess.run(args.harness + [os.path.join(os.path.dirname(__file__), "machine.mjs")],
                          input=json.dumps(cases), capture_output=True, text=True)
    ran = time.monotonic() - began
    if done.returncode != 0:
        sys.exit(f"Node.js failed ({done.returncode}): {done.stderr[-2000:]}")
    outcomes = json.loads(done.stdout)
    for (label, meaning, inputs, values), outcome in zip(checks, outcomes):
        machine_values = {f"result {i}": int(v) for i, v in enumerate(outcome["results"])}
        if outcome["global"] is not None:
            machine_values["global 0"] = int(outcome["global"])
        wrong = meaning.differences(inputs, machine_values)
        if wrong:
            failures.add(label, f"{label}: {shown(wrong)} (from " +
                         ", ".join(f"{v:#x}" for v in values) + ")")
    return [(t[0].split()[1],) for t in tests], len(checks), ran, failures


def in_parts(args, parts, began):
    """Runs the check in parts processes, each a share of the forms; their reports, and the exit
    status."""
    command = [sys.executable, os.path.abspath(__file__), "--states", str(args.states)]
    if args.assembler:
        command += ["--assembler", args.assembler]
    workers = [subprocess.Popen(command + ["--part", f"{i}/{parts}", args.target] + args.harness,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
               for i in range(parts)]
    failed = False
    for worker in workers:
        out, _ = worker.communicate()
        print(out.rstrip())
        failed |= worker.returncode != 0
    print(f"{args.target}: {parts} parts, {time.monotonic() - began:.1f} s in all")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target", choices=("x86-64", "AArch64", "WebAssembly"))
    parser.add_argument("harness", nargs=argparse.REMAINDER)
    parser.add_argument("--states", type=int,
                        default=int(os.environ.get("VINTREL_MACHINE_STATES", "8")))
    parser.add_argument("--assembler")
    parser.add_argument("--part", default="0/1", help="INDEX/COUNT: this process's share")
    args = parser.parse_args()
    args.part = tuple(int(n) for n in args.part.split("/"))
    began = time.monotonic()
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    parts = min(cores or 1, args.states // 16) if args.part == (0, 1) else 1
    if parts > 1:
        sys.exit(in_parts(args, parts, began))
    if args.target == "WebAssembly":
        forms, count, ran, failures = webassembly(args)
    else:
        target = (X86 if args.target == "x86-64" else AArch64)(args)
        forms, count, ran, failures = on_the_machine(target, args)
    print(f"{args.target}: {len(forms)} forms of {len({f[0] for f in forms})} mnemonics, "
          f"{count} instructions run on the machine ({ran:.1f} s) and by the translator "
          f"({time.monotonic() - began:.1f} s in all)")
    if failures.count:
        print(failures.report())
        sys.exit(f"{failures.count} differences between the translator and the machine")
    print("the translator's meaning of every form is the machine's")


if __name__ == "__main__":
    main()
