"""A WebAssembly module's function, as bit-vector formulas of its inputs.

The artefact is the module file the npm package embeds. Its sections are read as WebAssembly's
binary format lays them out; the function an export names is executed symbolically, one
instruction after another, on an operand stack of 32- and 64-bit values, each instruction of
OPCODES doing what WebAssembly defines it to do (shift counts taken modulo the width, loads
little-endian, a 32-bit division or remainder by a constant divisor as the quotient of lemmas.py
for 25, 100 and 400 or a shift and mask for a power of two; a division by anything else is
refused). What this trusts: this file's reading of the binary format and of each instruction,
which semantics.py compares, opcode by opcode, with what Node.js computes.

The inputs are what the C calling convention for wasm32 gives: each Date by the address of a
12-byte record in memory, whose bytes are anything, and vintrel's flag as a whole i32, of which
the module must read only the low byte, as the header says: nothing about the bits above it is
assumed. Memory is those records alone: a load elsewhere and any store are refused, for the
library writes no memory. A global the function sets must hold its entry value at the end. The
code must be straight-line: a branch, a call or a loop is refused, as is any instruction not in
OPCODES.
"""
import z3

import lemmas
from artefact import Symbolic, Translation, Unsupported, date_of

I32, I64 = 0x7F, 0x7E
WIDTH = {I32: 32, I64: 64}
TYPE_NAMES = {I32: "i32", I64: "i64"}


class Reader:
    def __init__(self, data, at=0, end=None):
        self.data, self.at, self.end = data, at, len(data) if end is None else end

    def byte(self):
        if self.at >= self.end:
            raise Unsupported("the module ends early")
        self.at += 1
        return self.data[self.at - 1]

    def unsigned(self):
        return self.leb(False)

    def signed(self, bits):
        return self.leb(True) & ((1 << bits) - 1)

    def leb(self, signed):
        """A LEB128 number."""
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if signed and b & 0x40 else result

    def name(self):
        n = self.unsigned()
        self.at += n
        return self.data[self.at - n:self.at].decode()


def module_parts(data, path="the module"):
    """The module's function types, function type indices, globals and exports, and the code
    of each function defined in it."""
    if data[:8] != b"\0asm\x01\0\0\0":
        raise Unsupported(f"{path} is not a WebAssembly module of version 1")
    r = Reader(data, 8)
    types, functions, globals_, exports, bodies = [], [], [], {}, []
    while r.at < len(data):
        section, size = r.byte(), r.unsigned()
        s = Reader(data, r.at, r.at + size)
        r.at += size
        if section == 1:
            for _ in range(s.unsigned()):
                if s.byte() != 0x60:
                    raise Unsupported("a type that is no function type")
                params = [s.byte() for _ in range(s.unsigned())]
                results = [s.byte() for _ in range(s.unsigned())]
                types.append((params, results))
        elif section == 2 and s.unsigned() != 0:
            raise Unsupported("the module imports something")
        elif section == 3:
            functions = [s.unsigned() for _ in range(s.unsigned())]
        elif section == 6:
            for _ in range(s.unsigned()):
                kind, mutable = s.byte(), s.byte()
                opcode = s.byte()
                value = s.signed(32 if kind == I32 else 64) if opcode in (0x41, 0x42) else None
                if s.byte() != 0x0B:
                    raise Unsupported("a global with an initialiser this file does not read")
                globals_.append((kind, mutable, value))
        elif section == 7:
            for _ in range(s.unsigned()):
                name = s.name()
                exports[name] = (s.byte(), s.unsigned())
        elif section == 10:
            for _ in range(s.unsigned()):
                size = s.unsigned()
                bodies.append((s.at, s.at + size))
                s.at += size
    return types, functions, globals_, exports, bodies


def exports(path):
    """The names of the functions the module exports (its memory is no function)."""
    with open(path, "rb") as f:
        _, _, _, found, _ = module_parts(f.read(), path)
    return {name for name, (kind, _) in found.items() if kind == 0}


class Op:
    """One opcode: its name, its semantics (a function of the machine and the immediate), the
    types it pops and pushes (any_type: i32 as written, or i64 throughout), and its immediate:
    None, "local", "global", "memarg", or the type of a constant; divisors, for a division, the
    constants it may divide by."""

    def __init__(self, name, run, pops, pushes, immediate=None, divisors=None, any_type=False):
        self.name, self.run, self.pops, self.pushes = name, run, pops, pushes
        self.immediate, self.divisors, self.any_type = immediate, divisors, any_type


class Machine(Symbolic):
    def __init__(self, name, params, locals_, globals_):
        super().__init__(name)
        self.params = [z3.BitVec(f"{name}.param{i}", WIDTH[t]) for i, t in enumerate(params)]
        self.locals = list(self.params) + [z3.BitVecVal(0, WIDTH[t]) for t in locals_]
        self.globals = [z3.BitVec(f"{name}.global{i}", WIDTH[kind])
                        for i, (kind, _, _) in enumerate(globals_)]
        self.entry_globals = list(self.globals)
        self.stack = []
        self.records = {}  # (parameter, offset) -> byte

    def pop(self):
        if not self.stack:
            raise Unsupported("the operand stack runs empty")
        return self.stack.pop()

    def record_byte(self, param, offset):
        key = (param, offset)
        if key not in self.records:
            self.records[key] = z3.BitVec(f"{self.name}.record{param}[{offset}]", 8)
        return self.records[key]

    def record_word(self, param, first, count):
        data = [self.record_byte(param, first + i) for i in reversed(range(count))]
        return z3.Concat(*data) if count > 1 else data[0]

    def load(self, address, offset, size):
        """Bytes at a parameter's address plus a constant, inside that 12-byte record."""
        for i, param in enumerate(self.params):
            if param.size() != 32:
                continue
            delta = z3.simplify(address - param)
            if z3.is_bv_value(delta):
                at = (delta.as_long() + offset) & 0xFFFFFFFF
                if at + size <= 12:
                    return self.record_word(i, at, size)
        raise Unsupported(f"a load from memory other than the records ({address} + {offset})")

    def step(self, r, opcode):
        op = OPCODES.get(opcode)
        if op is None:
            known = f" ({UNREAD[opcode]})" if opcode in UNREAD else ""
            raise Unsupported(f"instruction {opcode:#04x}{known}: not one this translator reads")
        immediate = None
        if op.immediate in ("local", "global"):
            immediate = r.unsigned()
        elif op.immediate == "memarg":
            r.unsigned()  # alignment: a hint
            immediate = r.unsigned()
        elif op.immediate in (I32, I64):
            immediate = r.signed(WIDTH[op.immediate])
        op.run(self, immediate)


def _push_pop(mc, immediate):
    pass


def _drop(mc, immediate):
    mc.pop()


def _select(mc, immediate):
    condition, second, first = mc.pop(), mc.pop(), mc.pop()
    mc.stack.append(z3.If(condition != 0, first, second))


def _local(kind):
    def run(mc, i):
        if i >= len(mc.locals):
            raise Unsupported(f"local {i} of {len(mc.locals)}")
        if kind == "get":
            mc.stack.append(mc.locals[i])
        else:
            mc.locals[i] = mc.pop()
            if kind == "tee":
                mc.stack.append(mc.locals[i])
    return run


def _global(kind):
    def run(mc, i):
        if kind == "get":
            mc.stack.append(mc.globals[i])
        else:
            mc.globals[i] = mc.pop()
    return run


def _load(kind, size, signed):
    def run(mc, offset):
        value = mc.load(mc.pop(), offset, size)
        width = WIDTH[kind]
        if size * 8 < width:
            value = (z3.SignExt if signed else z3.ZeroExt)(width - size * 8, value)
        mc.stack.append(value)
    return run


def _constant(width):
    def run(mc, value):
        mc.stack.append(z3.BitVecVal(value, width))
    return run


def _test(operation):
    def run(mc, immediate):
        b, a = mc.pop(), mc.pop()
        mc.stack.append(z3.If(operation(a, b), z3.BitVecVal(1, 32), z3.BitVecVal(0, 32)))
    return run


def _eqz(mc, immediate):
    mc.stack.append(z3.If(mc.pop() == 0, z3.BitVecVal(1, 32), z3.BitVecVal(0, 32)))


def _binary(operation):
    def run(mc, immediate):
        b, a = mc.pop(), mc.pop()
        mc.stack.append(operation(mc, a, b))
    return run


def _count(b):
    return b & (b.size() - 1)


# The divisors a 32-bit division may take: the quotients of lemmas.py, and powers of two.
QUOTIENT_SHIFTS = {divisor: shift for divisor, shift, _ in lemmas.QUOTIENTS}
DIVISORS = sorted(set(QUOTIENT_SHIFTS) | {1 << k for k in range(32)})
SIGNED_DIVISORS = [d for d in DIVISORS if d < 1 << 31]  # 2^31 is -2^31 as a signed i32


def unsigned_division(mc, x, divisor):
    """The quotient and remainder of the 32-bit x by a divisor of DIVISORS."""
    if divisor & (divisor - 1) == 0:
        k = divisor.bit_length() - 1
        return z3.LShR(x, k), x & (divisor - 1)
    product = mc.multiply(z3.ZeroExt(32, x), z3.BitVecVal(lemmas.RECIPROCAL_100, 64))
    quotient = z3.Extract(31, 0, z3.LShR(product, QUOTIENT_SHIFTS[divisor]))
    return quotient, x - quotient * divisor


def _division(signed, remainder):
    def run(mc, a, b):
        divisor = z3.simplify(b)
        if a.size() != 32 or not z3.is_bv_value(divisor) or \
                divisor.as_long() not in DIVISORS:
            raise Unsupported(f"a division by {divisor} (the {a.size()}-bit divisors read are "
                              f"constants: powers of two, 25, 100 and 400)")
        d = divisor.as_long()
        if not signed:
            return unsigned_division(mc, a, d)[1 if remainder else 0]
        if d not in SIGNED_DIVISORS:
            raise Unsupported("a signed division by -2^31")
        negative = a < 0
        quotient, rest = unsigned_division(mc, z3.If(negative, -a, a), d)
        value = rest if remainder else quotient
        return z3.If(negative, -value, value)  # truncated: the remainder takes a's sign
    return run


BINARY = [  # i32.add (0x6A) to i32.rotr (0x78); i64.add (0x7C) to i64.rotr (0x8A)
    ("add", lambda mc, a, b: a + b), ("sub", lambda mc, a, b: a - b),
    ("mul", lambda mc, a, b: mc.multiply(a, b)), ("div_s", _division(True, False)),
    ("div_u", _division(False, False)), ("rem_s", _division(True, True)),
    ("rem_u", _division(False, True)), ("and", lambda mc, a, b: a & b),
    ("or", lambda mc, a, b: a | b), ("xor", lambda mc, a, b: a ^ b),
    ("shl", lambda mc, a, b: a << _count(b)), ("shr_s", lambda mc, a, b: a >> _count(b)),
    ("shr_u", lambda mc, a, b: z3.LShR(a, _count(b))),
    ("rotl", lambda mc, a, b: z3.RotateLeft(a, _count(b))),
    ("rotr", lambda mc, a, b: z3.RotateRight(a, _count(b))),
]
COMPARES = [("eq", lambda a, b: a == b), ("ne", lambda a, b: a != b),
            ("lt_s", lambda a, b: a < b), ("lt_u", z3.ULT), ("gt_s", lambda a, b: a > b),
            ("gt_u", z3.UGT), ("le_s", lambda a, b: a <= b), ("le_u", z3.ULE),
            ("ge_s", lambda a, b: a >= b), ("ge_u", z3.UGE)]
LOADS = {  # opcode: (result type, bytes, signed)
    0x28: (I32, 4, False), 0x29: (I64, 8, False), 0x2C: (I32, 1, True), 0x2D: (I32, 1, False),
    0x2E: (I32, 2, True), 0x2F: (I32, 2, False), 0x30: (I64, 1, True), 0x31: (I64, 1, False),
    0x32: (I64, 2, True), 0x33: (I64, 2, False), 0x34: (I64, 4, True), 0x35: (I64, 4, False),
}


def _opcodes():
    table = {0x01: Op("nop", _push_pop, (), ()),
             0x1A: Op("drop", _drop, (I32,), (), any_type=True),
             0x1B: Op("select", _select, (I32, I32, I32), (I32,), any_type=True),
             0x20: Op("local.get", _local("get"), (), (I32,), "local", any_type=True),
             0x21: Op("local.set", _local("set"), (I32,), (), "local", any_type=True),
             0x22: Op("local.tee", _local("tee"), (I32,), (I32,), "local", any_type=True),
             0x23: Op("global.get", _global("get"), (), (I32,), "global", any_type=True),
             0x24: Op("global.set", _global("set"), (I32,), (), "global", any_type=True),
             0x41: Op("i32.const", _constant(32), (), (I32,), I32),
             0x42: Op("i64.const", _constant(64), (), (I64,), I64),
             0x45: Op("i32.eqz", _eqz, (I32,), (I32,)),
             0x50: Op("i64.eqz", _eqz, (I64,), (I32,)),
             0xA7: Op("i32.wrap_i64", lambda mc, _: mc.stack.append(z3.Extract(31, 0, mc.pop())),
                      (I64,), (I32,)),
             0xAC: Op("i64.extend_i32_s", lambda mc, _: mc.stack.append(z3.SignExt(32, mc.pop())),
                      (I32,), (I64,)),
             0xAD: Op("i64.extend_i32_u", lambda mc, _: mc.stack.append(z3.ZeroExt(32, mc.pop())),
                      (I32,), (I64,))}
    for opcode, (kind, size, signed) in LOADS.items():
        name = f"{TYPE_NAMES[kind]}.load" + ("" if size * 8 == WIDTH[kind] else
                                             f"{size * 8}_{'s' if signed else 'u'}")
        table[opcode] = Op(name, _load(kind, size, signed), (I32,), (kind,), "memarg")
    for first, kind in ((0x46, I32), (0x51, I64)):
        for i, (name, test) in enumerate(COMPARES):
            table[first + i] = Op(f"{TYPE_NAMES[kind]}.{name}", _test(test), (kind, kind), (I32,))
    for first, kind in ((0x6A, I32), (0x7C, I64)):
        for i, (name, operation) in enumerate(BINARY):
            divisors = None
            if name[:3] in ("div", "rem"):
                divisors = [] if kind == I64 else SIGNED_DIVISORS if name[-1] == "s" else DIVISORS
            table[first + i] = Op(f"{TYPE_NAMES[kind]}.{name}", _binary(operation), (kind, kind),
                                  (kind,), divisors=divisors)
    for opcode, (kind, bits) in {0xC0: (I32, 8), 0xC1: (I32, 16), 0xC2: (I64, 8), 0xC3: (I64, 16),
                                 0xC4: (I64, 32)}.items():
        table[opcode] = Op(f"{TYPE_NAMES[kind]}.extend{bits}_s",
                           lambda mc, _, bits=bits: mc.stack.append(
                               z3.SignExt(mc.stack[-1].size() - bits,
                                          z3.Extract(bits - 1, 0, mc.pop()))),
                           (kind,), (kind,))
    return {opcode: op for opcode, op in table.items() if op.divisors != []}


OPCODES = _opcodes()
UNREAD = {0x02: "block", 0x03: "loop", 0x04: "if", 0x0C: "br", 0x0D: "br_if", 0x0E: "br_table",
          0x0F: "return", 0x10: "call", 0x11: "call_indirect", 0x3F: "memory.size",
          0x40: "memory.grow", 0x67: "i32.clz", 0x68: "i32.ctz", 0x69: "i32.popcnt",
          0x79: "i64.clz", 0x7A: "i64.ctz", 0x7B: "i64.popcnt", 0x7F: "i64.div_s",
          0x80: "i64.div_u", 0x81: "i64.rem_s", 0x82: "i64.rem_u"}
UNREAD.update({opcode: "a store" for opcode in range(0x36, 0x3F)})  # opcode: Op; 64-bit division, which no divisor lets through, is left out


def run_body(data, start, end, params, locals_, globals_, name):
    """Executes a function body from start (its locals) to end; the machine and how many
    instructions it ran."""
    r = Reader(data, start, end)
    for _ in range(r.unsigned()):
        count, kind = r.unsigned(), r.byte()
        locals_ = locals_ + [kind] * count
    machine = Machine(name, params, locals_, globals_)
    count = 0
    while True:
        at = r.at
        opcode = r.byte()
        if opcode == 0x0B:
            if r.at != end:
                raise Unsupported(f"{name}+{at - start:#x}: a block ends inside the function")
            break
        count += 1
        try:
            machine.step(r, opcode)
        except Unsupported as e:
            raise Unsupported(f"{name}+{at - start:#x}: {e}") from None
        except Exception as e:  # operands of a type the instruction does not take
            raise Unsupported(f"{name}+{at - start:#x}: instruction {opcode:#04x}: not "
                              f"translated ({type(e).__name__}: {e})") from None
    return machine, count


def translate(path, name, signature_of):
    with open(path, "rb") as f:
        data = f.read()
    types, functions, globals_, found, bodies = module_parts(data, path)
    if name not in found or found[name][0] != 0:
        raise Unsupported(f"no exported function {name} in {path}")
    index = found[name][1]
    params, results = types[functions[index]]
    if results != [I32] or any(t != I32 for t in params):
        raise Unsupported(f"{name} has the type {params} -> {results}, not i32s to an i32")
    start, end = bodies[index]
    machine, count = run_body(data, start, end, params, [], globals_, name)
    if len(machine.stack) != 1:
        raise Unsupported(f"{name} leaves {len(machine.stack)} values, not its result")
    return convention(machine, name, count, signature_of)


def convention(machine, name, count, signature_of):
    records = signature_of.records
    words = []
    for record in range(records):
        words += [machine.record_word(record, 0, 8),
                  z3.Concat(z3.BitVec(f"{name}.beyond{record}", 32), machine.record_word(record, 8, 4))]
    flag = None
    if signature_of.flag:
        flag_param = machine.params[records]
        words.append(z3.ZeroExt(32, flag_param))
        flag = z3.Extract(7, 0, flag_param)
    kept = [("every global holds its entry value",
             z3.And(*[g == e for g, e in zip(machine.globals, machine.entry_globals)]), False)]
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    return Translation(name, count, words, dates, flag, machine.stack[0], kept, [],
                       machine.multiplied, flag_bits=32 if signature_of.flag else 64)
