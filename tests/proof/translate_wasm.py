"""A WebAssembly module's function, as bit-vector formulas of its inputs.

The artefact is the module file the npm package embeds. Its sections are read as WebAssembly's
binary format lays them out; the function an export names is executed symbolically, one
instruction after another, on an operand stack of 32- and 64-bit values, each instruction doing
what WebAssembly defines it to do (shift counts taken modulo the width, division refused, loads
little-endian). What this trusts: this file's reading of the binary format and of each
instruction.

The inputs are what the C calling convention for wasm32 gives: each Date by the address of a
12-byte record in memory, whose bytes are anything, and vintrel's flag as an i32 that the caller
has zero-extended from its byte (the convention's promise, taken as an assumption). Memory is
those records alone: a load elsewhere and any store are refused, for the library writes no
memory. A global the function sets must hold its entry value at the end. The code must be
straight-line: a branch, a call or a loop is refused, as is any instruction not below.
"""
import struct

import z3

from artefact import Symbolic, Translation, Unsupported, date_of

I32, I64 = 0x7F, 0x7E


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


def module_parts(path):
    """The module's function types, function type indices, globals and exports, and the code
    of each function defined in it."""
    with open(path, "rb") as f:
        data = f.read()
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
    return data, types, functions, globals_, exports, bodies


LOADS = {  # opcode: (result type, bytes, signed)
    0x28: (I32, 4, False), 0x29: (I64, 8, False), 0x2C: (I32, 1, True), 0x2D: (I32, 1, False),
    0x2E: (I32, 2, True), 0x2F: (I32, 2, False), 0x30: (I64, 1, True), 0x31: (I64, 1, False),
    0x32: (I64, 2, True), 0x33: (I64, 2, False), 0x34: (I64, 4, True), 0x35: (I64, 4, False),
}


def _compare(op):
    return lambda a, b: z3.If(op(a, b), z3.BitVecVal(1, 32), z3.BitVecVal(0, 32))


COMPARES = [lambda a, b: a == b, lambda a, b: a != b, lambda a, b: a < b, z3.ULT,
            lambda a, b: a > b, z3.UGT, lambda a, b: a <= b, z3.ULE, lambda a, b: a >= b, z3.UGE]


def _shift_count(b):
    return b & (b.size() - 1)


BINARY = [  # in the order of the opcodes from i32.add (0x6A) and i64.add (0x7C)
    lambda a, b: a + b, lambda a, b: a - b, None, None, None, None, None,
    lambda a, b: a & b, lambda a, b: a | b, lambda a, b: a ^ b,
    lambda a, b: a << _shift_count(b), lambda a, b: a >> _shift_count(b),
    lambda a, b: z3.LShR(a, _shift_count(b)), lambda a, b: z3.RotateLeft(a, _shift_count(b)),
    lambda a, b: z3.RotateRight(a, _shift_count(b)),
]


class Machine(Symbolic):
    def __init__(self, name, params, locals_, globals_):
        super().__init__(name)
        self.params = [z3.BitVec(f"{name}.param{i}", 32 if t == I32 else 64)
                       for i, t in enumerate(params)]
        self.locals = list(self.params) + [z3.BitVecVal(0, 32 if t == I32 else 64) for t in locals_]
        self.globals = [z3.BitVec(f"{name}.global{i}", 32 if kind == I32 else 64)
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
        return z3.Concat(*[self.record_byte(param, first + i) for i in reversed(range(count))])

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
        push, pop = self.stack.append, self.pop
        if opcode == 0x01:
            pass
        elif opcode == 0x1A:
            pop()
        elif opcode == 0x1B:
            condition, second, first = pop(), pop(), pop()
            push(z3.If(condition != 0, first, second))
        elif opcode in (0x20, 0x21, 0x22):
            i = r.unsigned()
            if opcode == 0x20:
                push(self.locals[i])
            else:
                self.locals[i] = pop()
                if opcode == 0x22:
                    push(self.locals[i])
        elif opcode in (0x23, 0x24):
            i = r.unsigned()
            if opcode == 0x23:
                push(self.globals[i])
            else:
                self.globals[i] = pop()
        elif opcode in LOADS:
            kind, size, signed = LOADS[opcode]
            r.unsigned()  # alignment: a hint
            offset = r.unsigned()
            value = self.load(pop(), offset, size)
            width = 32 if kind == I32 else 64
            if size * 8 < width:
                value = (z3.SignExt if signed else z3.ZeroExt)(width - size * 8, value)
            push(value)
        elif 0x36 <= opcode <= 0x3E:
            raise Unsupported("a store: the library writes no memory")
        elif opcode == 0x41:
            push(z3.BitVecVal(r.signed(32), 32))
        elif opcode == 0x42:
            push(z3.BitVecVal(r.signed(64), 64))
        elif opcode in (0x45, 0x50):
            push(z3.If(pop() == 0, z3.BitVecVal(1, 32), z3.BitVecVal(0, 32)))
        elif 0x46 <= opcode <= 0x4F or 0x51 <= opcode <= 0x5A:
            b, a = pop(), pop()
            push(_compare(COMPARES[opcode - (0x46 if opcode <= 0x4F else 0x51)])(a, b))
        elif 0x6A <= opcode <= 0x78 or 0x7C <= opcode <= 0x8A:
            index = opcode - (0x6A if opcode <= 0x78 else 0x7C)
            b, a = pop(), pop()
            if index == 2:
                push(self.multiply(a, b))
            elif BINARY[index] is None:
                raise Unsupported(f"division (opcode {opcode:#x})")
            else:
                push(BINARY[index](a, b))
        elif opcode == 0xA7:
            push(z3.Extract(31, 0, pop()))
        elif opcode in (0xAC, 0xAD):
            push((z3.SignExt if opcode == 0xAC else z3.ZeroExt)(32, pop()))
        elif 0xC0 <= opcode <= 0xC4:
            bits = {0xC0: 8, 0xC1: 16, 0xC2: 8, 0xC3: 16, 0xC4: 32}[opcode]
            value = pop()
            push(z3.SignExt(value.size() - bits, z3.Extract(bits - 1, 0, value)))
        else:
            raise Unsupported(f"instruction {opcode:#04x}")


def translate(path, name):
    data, types, functions, globals_, exports, bodies = module_parts(path)
    if name not in exports or exports[name][0] != 0:
        raise Unsupported(f"no exported function {name} in {path}")
    index = exports[name][1]
    params, results = types[functions[index]]
    if results != [I32] or any(t != I32 for t in params):
        raise Unsupported(f"{name} has the type {params} -> {results}, not i32s to an i32")
    start, end = bodies[index]
    r = Reader(data, start, end)
    locals_ = []
    for _ in range(r.unsigned()):
        count, kind = r.unsigned(), r.byte()
        locals_ += [kind] * count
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
    if len(machine.stack) != 1:
        raise Unsupported(f"{name} leaves {len(machine.stack)} values, not its result")
    return convention(machine, name, count)


def convention(machine, name, count):
    records = 3 if name == "vintrel" else 1
    words = []
    for record in range(records):
        words += [machine.record_word(record, 0, 8),
                  z3.Concat(z3.BitVec(f"{name}.beyond{record}", 32), machine.record_word(record, 8, 4))]
    assumed = []
    flag = None
    if name == "vintrel":
        flag_param = machine.params[3]
        words.append(z3.ZeroExt(32, flag_param))
        flag = z3.Extract(7, 0, flag_param)
        assumed.append(z3.ULT(flag_param, 256))  # the caller zero-extends the byte
    kept = [("every global holds its entry value",
             z3.And(*[g == e for g, e in zip(machine.globals, machine.entry_globals)]))]
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    return Translation(name, count, words, dates, flag, machine.stack[0], kept, assumed,
                       machine.multiplied, flag_bits=8 if name == "vintrel" else 64)
