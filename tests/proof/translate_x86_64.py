"""x86-64 machine code of one function, as bit-vector formulas of its inputs.

The artefact is the library file itself: a Linux shared library (ELF, the System V calling
convention), a relocatable object or an archive of them, or a Windows DLL (PE32+, the Microsoft
x64 convention). The function's bytes are read at the address its symbol or export gives,
disassembled with capstone and executed symbolically, one instruction after another. What this
trusts: capstone's decoding, and the semantics written below for each instruction form in FORMS,
which follow Intel's manual (a 32-bit write clears the upper half of its register, 8- and 16-bit
writes keep it; shift and rotate counts are masked to 5 or 6 bits; a VEX-encoded instruction
reads its sources and leaves the first untouched). Flags that the manual leaves undefined become
fresh unknowns, so code that read them could not be proved; the parity, adjust and direction
flags are not modelled, and no form here reads them. semantics.py runs every form of FORMS on
this processor and compares each register, flag and byte of memory with what is written here.

The 128-bit vector registers are inputs too, each any value at entry; the vector instructions
below work on them lane by lane, as the manual's pseudocode does, in their SSE (destination and
first source one register) and VEX (three or four operands) forms. A 256-bit register is refused.

Memory is what the convention gives the function: its stack (artefact.Frame: below rsp only the
System V red zone, above the entry rsp the return address and the caller's argument slots, or on
Windows the home area the caller allocates for the callee), addressed from rsp by constants, and,
under the Microsoft convention, the three records the caller passes by address in rcx, rdx and
r8. A store is allowed to the stack alone; at ret, every byte of the caller's frame that was
stored to must hold its entry value again (the Windows home area is the callee's), and the
return address too. Any other address is refused.

The code must be straight-line and end in ret.
"""
import capstone
import z3
from capstone import x86_const as x86

import artefact
from artefact import (Frame, Symbolic, Translation, Unsupported, date_of, execute, join, lanes,
                      mask, saturate)

XMM = [f"xmm{i}" for i in range(16)]
REGISTERS = ["rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp"] + [f"r{i}" for i in
                                                                         range(8, 16)]
FLAGS = ("cf", "zf", "sf", "of")
# What each convention says the callee keeps for its caller, besides rsp.
KEPT = {
    "sysv": ["rbx", "rbp", "r12", "r13", "r14", "r15"],
    "ms": ["rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"] + XMM[6:],
}
# Where each convention puts a function's arguments: records in register pairs (System V) or by
# address (Microsoft); vintrel's flag in a stack slot (System V) or in r9 (Microsoft).
RECORD_POINTERS = ["rcx", "rdx", "r8"]
SYSV_WORDS = ["rdi", "rsi", "rdx", "rcx", "r8", "r9"]
HOME_AREA = 32  # bytes the Microsoft convention's caller allocates above the return address


def _aliases():
    """Each register name capstone gives, as (64-bit register, low bit, width)."""
    table = {}
    for legacy in ("ax", "bx", "cx", "dx"):
        full = "r" + legacy
        table.update({full: (full, 0, 64), "e" + legacy: (full, 0, 32), legacy: (full, 0, 16),
                      legacy[0] + "l": (full, 0, 8), legacy[0] + "h": (full, 8, 8)})
    for legacy in ("si", "di", "bp", "sp"):
        full = "r" + legacy
        table.update({full: (full, 0, 64), "e" + legacy: (full, 0, 32), legacy: (full, 0, 16),
                      legacy + "l": (full, 0, 8)})
    for i in range(8, 16):
        r = f"r{i}"
        table.update({r: (r, 0, 64), r + "d": (r, 0, 32), r + "w": (r, 0, 16), r + "b": (r, 0, 8)})
    return table


ALIASES = _aliases()

CONDITIONS = {
    "o": lambda f: f["of"], "no": lambda f: z3.Not(f["of"]),
    "b": lambda f: f["cf"], "ae": lambda f: z3.Not(f["cf"]),
    "e": lambda f: f["zf"], "ne": lambda f: z3.Not(f["zf"]),
    "be": lambda f: z3.Or(f["cf"], f["zf"]), "a": lambda f: z3.Not(z3.Or(f["cf"], f["zf"])),
    "s": lambda f: f["sf"], "ns": lambda f: z3.Not(f["sf"]),
    "l": lambda f: f["sf"] != f["of"], "ge": lambda f: f["sf"] == f["of"],
    "le": lambda f: z3.Or(f["zf"], f["sf"] != f["of"]),
    "g": lambda f: z3.And(z3.Not(f["zf"]), f["sf"] == f["of"]),
}


def signature(insn):
    """An instruction's form as FORMS writes it: its operands' kinds, comma-separated: r8 to
    r64 a general register, x an xmm register (y and z the wider ones, in no form), m8 to m128
    memory of that size, i an immediate."""
    kinds = []
    for op in insn.operands:
        if op.type == x86.X86_OP_REG:
            name = insn.reg_name(op.reg)
            kinds.append(name[0] if name[:3] in ("xmm", "ymm", "zmm") else
                         f"r{op.size * 8}" if name in ALIASES else name)
        elif op.type == x86.X86_OP_MEM:
            kinds.append(f"m{op.size * 8}")
        else:
            kinds.append("i")
    return ",".join(kinds)


def _text(insn):
    return f"{insn.mnemonic} {insn.op_str}".strip()


class Machine(Symbolic):
    """The registers, flags and memory of one call, from its entry to its ret."""

    def __init__(self, name, abi, frame):
        super().__init__(name)
        self.abi, self.frame = abi, frame
        self.regs = {r: z3.BitVec(f"{name}.{r}", 64) for r in REGISTERS}
        self.regs.update({r: z3.BitVec(f"{name}.{r}", 128) for r in XMM})
        self.entry = dict(self.regs)
        self.flags = {f: z3.Bool(f"{name}.{f}.entry") for f in FLAGS}
        self.entry_flags = dict(self.flags)
        self.stack = {}  # byte offset from rsp at entry -> 8-bit value now
        self.records = [{} for _ in RECORD_POINTERS]  # Microsoft: the records' bytes
        self.returned_to = None  # the address ret jumped to

    def stack_byte(self, offset):
        if offset not in self.stack:
            self.stack[offset] = self.entry_byte(offset)
        return self.stack[offset]

    def record_byte(self, record, offset):
        if offset not in self.records[record]:
            self.records[record][offset] = z3.BitVec(f"{self.name}.record{record}[{offset}]", 8)
        return self.records[record][offset]

    def record_word(self, record, first, count):
        return z3.Concat(*[self.record_byte(record, first + i) for i in reversed(range(count))])

    # Operands.
    def address(self, op, insn):
        """The value of a memory operand's address expression."""
        mem = op.mem
        if mem.segment != 0:
            raise Unsupported(f"segment in {insn.mnemonic} {insn.op_str}")
        value = z3.BitVecVal(mem.disp & (2**64 - 1), 64)
        if mem.base != 0:
            base = insn.reg_name(mem.base)
            if base == "rip":
                raise Unsupported(f"rip-relative address (data) in {insn.mnemonic} {insn.op_str}")
            value = value + self.read_reg(base)
        if mem.index != 0:
            value = value + self.read_reg(insn.reg_name(mem.index)) * mem.scale
        return value

    def locate(self, op, insn):
        """Where a memory operand points: ("stack", offset from rsp at entry), inside the frame,
        or, under the Microsoft convention, ("record", which, offset). Anything else is
        refused."""
        address = self.address(op, insn)
        delta = z3.simplify(address - self.entry["rsp"])
        if z3.is_bv_value(delta):
            self.frame.check(delta.as_signed_long(), op.size, self.rsp_offset())
            return "stack", delta.as_signed_long()
        if self.abi == "ms":
            for record, pointer in enumerate(RECORD_POINTERS):
                delta = z3.simplify(address - self.entry[pointer])
                if z3.is_bv_value(delta) and 0 <= delta.as_signed_long() <= 12 - op.size:
                    return "record", (record, delta.as_signed_long())
        raise Unsupported(f"memory other than the stack and the records in {insn.mnemonic} "
                          f"{insn.op_str}")

    def rsp_offset(self):
        delta = z3.simplify(self.regs["rsp"] - self.entry["rsp"])
        if not z3.is_bv_value(delta):
            raise Unsupported("rsp moved by a value that is not a constant")
        return delta.as_signed_long()

    def read_reg(self, name):
        if name in XMM:
            return self.regs[name]
        if name not in ALIASES:
            raise Unsupported(f"register {name}")
        full, low, width = ALIASES[name]
        value = self.regs[full]
        return value if width == 64 else z3.Extract(low + width - 1, low, value)

    def write_reg(self, name, value):
        if name in XMM:
            self.regs[name] = z3.simplify(value)
            return
        if name not in ALIASES:
            raise Unsupported(f"register {name}")
        full, low, width = ALIASES[name]
        value = z3.simplify(value)
        if width == 64:
            self.regs[full] = value
        elif width == 32:
            self.regs[full] = z3.ZeroExt(32, value)
        else:
            old = self.regs[full]
            parts = [value]
            if low + width < 64:
                parts.insert(0, z3.Extract(63, low + width, old))
            if low > 0:
                parts.append(z3.Extract(low - 1, 0, old))
            self.regs[full] = z3.Concat(*parts) if len(parts) > 1 else parts[0]

    def read(self, op, insn, width):
        if op.type == x86.X86_OP_REG:
            return self.read_reg(insn.reg_name(op.reg))
        if op.type == x86.X86_OP_IMM:
            return z3.BitVecVal(op.imm & (2**width - 1), width)
        kind, where = self.locate(op, insn)
        if kind == "stack":
            data = [self.stack_byte(where + i) for i in range(op.size)]
        else:
            data = [self.record_byte(where[0], where[1] + i) for i in range(op.size)]
        return z3.Concat(*reversed(data)) if len(data) > 1 else data[0]

    def write(self, op, insn, value):
        if op.type == x86.X86_OP_REG:
            self.write_reg(insn.reg_name(op.reg), value)
            return
        kind, where = self.locate(op, insn)
        if kind != "stack":
            raise Unsupported(f"a store into the caller's record in {insn.mnemonic} "
                              f"{insn.op_str}")
        self.store(where, value, op.size)

    def store(self, offset, value, size):
        for i in range(size):
            self.stack[offset + i] = z3.simplify(z3.Extract(8 * i + 7, 8 * i, value))

    def push_value(self, value):
        self.regs["rsp"] = z3.simplify(self.regs["rsp"] - 8)
        offset = self.rsp_offset()
        self.frame.check(offset, 8, offset)
        self.store(offset, value, 8)

    def pop_value(self):
        offset = self.rsp_offset()
        self.frame.check(offset, 8, offset)
        value = z3.Concat(*[self.stack_byte(offset + i) for i in reversed(range(8))])
        self.regs["rsp"] = z3.simplify(self.regs["rsp"] + 8)
        return value

    # Flags.
    def set_result_flags(self, result, cf, of):
        self.flags = {"cf": cf, "of": of, "zf": result == 0,
                      "sf": z3.Extract(result.size() - 1, result.size() - 1, result) == 1}

    def forget_flags(self):
        self.flags = {f: self.unknown(f) for f in FLAGS}

    def sub_flags(self, a, b, result):
        w = a.size()
        sign = lambda v: z3.Extract(w - 1, w - 1, v)
        self.set_result_flags(result, z3.ULT(a, b),
                              z3.And(sign(a) != sign(b), sign(result) != sign(a)))

    def add_flags(self, a, b, result):
        w = a.size()
        sign = lambda v: z3.Extract(w - 1, w - 1, v)
        carry = z3.Extract(w, w, z3.ZeroExt(1, a) + z3.ZeroExt(1, b)) == 1
        self.set_result_flags(result, carry,
                              z3.And(sign(a) == sign(b), sign(result) != sign(a)))

    def shift_flags(self, kind, a, count, result):
        """A shift by a constant count sets the flags from its result and the last bit shifted
        out (the overflow flag only for a count of 1); a count of 0 leaves them; a count from a
        register leaves them unknown."""
        count = z3.simplify(count)
        if not z3.is_bv_value(count):
            self.forget_flags()
            return
        n, w = count.as_long(), a.size()
        if n == 0:
            return
        if kind == "shl":
            out = z3.Extract(w - n, w - n, a) == 1 if n <= w else self.unknown("cf")
        else:
            out = z3.Extract(n - 1, n - 1, a) == 1 if n <= w else self.unknown("cf")
        sign = lambda v: z3.Extract(w - 1, w - 1, v) == 1
        of = {"shl": sign(result) != out, "shr": sign(a), "sar": z3.BoolVal(False)}[kind]
        self.set_result_flags(result, out, of if n == 1 else self.unknown("of"))

    def step(self, insn):
        entry = FORMS.get(insn.mnemonic)
        if entry is None:
            raise Unsupported(f"instruction {_text(insn)}: not one this translator reads")
        handler, forms = entry
        form = signature(insn)
        if form not in forms:
            raise Unsupported(f"instruction {_text(insn)}: its form {form} is not one this "
                              "translator reads")
        handler(self, insn, insn.operands)

    @staticmethod
    def shift(kind, a, count):
        return a << count if kind == "shl" else z3.LShR(a, count) if kind == "shr" else a >> count


# The scalar instructions, each a function of (machine, instruction, operands).
def _width(ops, i):
    return ops[i].size * 8


def _nothing(mc, insn, ops):
    pass


def _mov(mc, insn, ops):
    mc.write(ops[0], insn, mc.read(ops[1], insn, _width(ops, 0)))


def _extend(extend):
    def run(mc, insn, ops):
        src = mc.read(ops[1], insn, _width(ops, 1))
        mc.write(ops[0], insn, extend(_width(ops, 0) - _width(ops, 1), src))
    return run


def _lea(mc, insn, ops):
    mc.write(ops[0], insn, z3.Extract(_width(ops, 0) - 1, 0, mc.address(ops[1], insn)))


def _add_sub(m):
    def run(mc, insn, ops):
        a = mc.read(ops[0], insn, _width(ops, 0))
        b = mc.read(ops[1], insn, _width(ops, 0))  # an immediate comes sign-extended
        result = a + b if m == "add" else a - b
        (mc.add_flags if m == "add" else mc.sub_flags)(a, b, result)
        if m != "cmp":
            mc.write(ops[0], insn, result)
    return run


def _logic(m):
    def run(mc, insn, ops):
        a = mc.read(ops[0], insn, _width(ops, 0))
        b = mc.read(ops[1], insn, _width(ops, 0))
        result = a & b if m in ("and", "test") else a | b if m == "or" else a ^ b
        mc.set_result_flags(result, z3.BoolVal(False), z3.BoolVal(False))
        if m != "test":
            mc.write(ops[0], insn, result)
    return run


def _andn(mc, insn, ops):
    a, b = mc.read(ops[1], insn, _width(ops, 0)), mc.read(ops[2], insn, _width(ops, 0))
    result = ~a & b
    mc.set_result_flags(result, z3.BoolVal(False), z3.BoolVal(False))
    mc.write(ops[0], insn, result)


def _inc_dec(m):
    def run(mc, insn, ops):
        a = mc.read(ops[0], insn, _width(ops, 0))
        one = z3.BitVecVal(1, a.size())
        result = a + one if m == "inc" else a - one
        carry = mc.flags["cf"]  # inc and dec leave the carry flag alone
        (mc.add_flags if m == "inc" else mc.sub_flags)(a, one, result)
        mc.flags["cf"] = carry
        mc.write(ops[0], insn, result)
    return run


def _not(mc, insn, ops):
    mc.write(ops[0], insn, ~mc.read(ops[0], insn, _width(ops, 0)))


def _neg(mc, insn, ops):
    a = mc.read(ops[0], insn, _width(ops, 0))
    zero = z3.BitVecVal(0, a.size())
    mc.sub_flags(zero, a, zero - a)
    mc.write(ops[0], insn, zero - a)


def _count(mc, insn, ops, index, w):
    """A shift or rotate count: 1, an immediate or cl, masked to 5 bits (6 for 64-bit)."""
    if len(ops) <= index:
        count = z3.BitVecVal(1, w)
    else:
        count = z3.ZeroExt(w - 8, mc.read(ops[index], insn, 8))
    return count & (63 if w == 64 else 31)


def _shift(m):
    kind = "shl" if m == "sal" else m

    def run(mc, insn, ops):
        a = mc.read(ops[0], insn, _width(ops, 0))
        count = _count(mc, insn, ops, 1, a.size())
        result = Machine.shift(kind, a, count)
        mc.write(ops[0], insn, result)
        mc.shift_flags(kind, a, count, result)
    return run


def _rotation(right, a, count):
    """a rotated by count, taken modulo its width (count is already masked)."""
    w = a.size()
    turn = z3.URem(count, w) if w < 32 else count
    return z3.RotateRight(a, turn) if right else z3.RotateLeft(a, turn)


def _rotate(m):
    right = m == "ror"

    def run(mc, insn, ops):
        # Rotates leave the sign and zero flags; the carry is the bit that came round, the
        # overflow defined for a count of 1 alone; a masked count of 0 changes no flag.
        a = mc.read(ops[0], insn, _width(ops, 0))
        w = a.size()
        count = z3.simplify(_count(mc, insn, ops, 1, w))
        result = _rotation(right, a, count)
        mc.write(ops[0], insn, result)
        top = lambda v, i: z3.Extract(i, i, v) == 1
        carry = top(result, w - 1) if right else top(result, 0)
        overflow = (top(result, w - 1) != top(result, w - 2)) if right else \
            (top(result, w - 1) != carry)
        if z3.is_bv_value(count):
            if count.as_long() == 0:
                return
            mc.flags["cf"] = carry
            mc.flags["of"] = overflow if count.as_long() == 1 else mc.unknown("of")
        else:
            moved = count != 0
            mc.flags["cf"] = z3.If(moved, carry, mc.flags["cf"])
            mc.flags["of"] = mc.unknown("of")
    return run


def _rorx(mc, insn, ops):
    a = mc.read(ops[1], insn, _width(ops, 0))
    count = z3.BitVecVal(ops[2].imm & (a.size() - 1), a.size())
    mc.write(ops[0], insn, z3.RotateRight(a, count))


def _double_shift(m):
    def run(mc, insn, ops):
        # shrd: the destination shifted right, filled from the source's low bits; shld the
        # mirror. A masked count of 0 changes nothing; flags as a shift's.
        a = mc.read(ops[0], insn, _width(ops, 0))
        b = mc.read(ops[1], insn, _width(ops, 0))
        w = a.size()
        count = z3.simplify(_count(mc, insn, ops, 2, w))
        wide = z3.ZeroExt(w, count)
        if m == "shrd":
            result = z3.Extract(w - 1, 0, z3.LShR(z3.Concat(b, a), wide))
        else:
            result = z3.Extract(2 * w - 1, w, z3.Concat(a, b) << wide)
        mc.write(ops[0], insn, result)
        if not z3.is_bv_value(count):
            mc.forget_flags()
            return
        n = count.as_long()
        if n == 0:
            return
        out = z3.Extract(n - 1, n - 1, a) == 1 if m == "shrd" else z3.Extract(w - n, w - n, a) == 1
        sign = lambda v: z3.Extract(w - 1, w - 1, v) == 1
        mc.set_result_flags(result, out, (sign(result) != sign(a)) if n == 1 else mc.unknown("of"))
    return run


def _shift_bmi(mc, insn, ops):
    # BMI2: dst = src shifted by a register's masked count; no flag is touched.
    a = mc.read(ops[1], insn, _width(ops, 0))
    count = mc.read(ops[2], insn, _width(ops, 0)) & (63 if a.size() == 64 else 31)
    mc.write(ops[0], insn, Machine.shift(insn.mnemonic[:3], a, count))


def _imul(mc, insn, ops):
    a = mc.read(ops[1 if len(ops) == 3 else 0], insn, _width(ops, 0))
    b = mc.read(ops[2 if len(ops) == 3 else 1], insn, _width(ops, 0))
    mc.write(ops[0], insn, mc.multiply(a, b))
    mc.forget_flags()


def _cmov(condition):
    def run(mc, insn, ops):
        chosen = z3.If(condition(mc.flags), mc.read(ops[1], insn, _width(ops, 0)),
                       mc.read(ops[0], insn, _width(ops, 0)))
        mc.write(ops[0], insn, chosen)  # a 32-bit cmov clears the upper half either way
    return run


def _set(condition):
    def run(mc, insn, ops):
        mc.write(ops[0], insn, z3.If(condition(mc.flags), z3.BitVecVal(1, 8), z3.BitVecVal(0, 8)))
    return run


def _bt(mc, insn, ops):
    a = mc.read(ops[0], insn, _width(ops, 0))
    bit = z3.ZeroExt(a.size() - 8, z3.Extract(7, 0, mc.read(ops[1], insn, 8)))
    zero = mc.flags["zf"]  # bt leaves the zero flag; the others but the carry are undefined
    mc.forget_flags()
    mc.flags["zf"] = zero
    mc.flags["cf"] = z3.Extract(0, 0, z3.LShR(a, bit & (a.size() - 1))) == 1


def _xchg(mc, insn, ops):
    # Both writes happen, even to one register: xchg r32, r32 clears its upper half.
    a, b = mc.read(ops[0], insn, _width(ops, 0)), mc.read(ops[1], insn, _width(ops, 0))
    mc.write(ops[0], insn, b)
    mc.write(ops[1], insn, a)


def _push(mc, insn, ops):
    mc.push_value(mc.read(ops[0], insn, 64))  # an immediate comes sign-extended


def _pop(mc, insn, ops):
    mc.write(ops[0], insn, mc.pop_value())


def _carry_arith(m):
    def run(mc, insn, ops):
        a = mc.read(ops[0], insn, _width(ops, 0))
        b = mc.read(ops[1], insn, _width(ops, 0))  # an immediate comes sign-extended
        w = a.size()
        carry = z3.If(mc.flags["cf"], z3.BitVecVal(1, w + 1), z3.BitVecVal(0, w + 1))
        if m == "adc":
            unsigned = z3.ZeroExt(1, a) + z3.ZeroExt(1, b) + carry
            signed = z3.SignExt(1, a) + z3.SignExt(1, b) + carry
        else:
            unsigned = z3.ZeroExt(1, a) - z3.ZeroExt(1, b) - carry
            signed = z3.SignExt(1, a) - z3.SignExt(1, b) - carry
        result = z3.Extract(w - 1, 0, unsigned)
        mc.set_result_flags(result, z3.Extract(w, w, unsigned) == 1,
                            signed != z3.SignExt(1, result))
        mc.write(ops[0], insn, result)
    return run


def _ret(mc, insn, ops):
    mc.returned_to = mc.pop_value()


# The vector instructions, SSE or VEX, lane by lane.
def _vector(mc, insn, ops):
    """Sources are read as the encoding says: an SSE instruction's first source is its
    destination, a VEX one names its own."""
    m = insn.mnemonic
    vex = m.startswith("v") and m[1:] in VECTOR
    base = m[1:] if vex else m
    dst = ops[0]
    imm = ops[-1].imm if ops[-1].type == x86.X86_OP_IMM else None
    values = [o for o in ops if o.type != x86.X86_OP_IMM]
    read = lambda op: mc.read(op, insn, op.size * 8)
    if base in ("movd", "movq"):
        # The low 32 or 64 bits of the source; a vector destination gets zeros above them.
        w = 32 if base == "movd" else 64
        source = z3.Extract(w - 1, 0, read(ops[1]))
        if dst.type == x86.X86_OP_REG and insn.reg_name(dst.reg) in XMM:
            source = z3.ZeroExt(128 - w, source)
        mc.write(dst, insn, source)
        return
    if base == "movmskpd":
        signs = [z3.Extract(63, 63, v) for v in lanes(read(ops[1]), 64)]
        mc.write(dst, insn, z3.ZeroExt(dst.size * 8 - 2, join(signs)))
        return
    if base == "ptest":
        a, b = read(ops[0]), read(ops[1])
        mc.flags = {"zf": a & b == 0, "cf": ~a & b == 0, "sf": z3.BoolVal(False),
                    "of": z3.BoolVal(False)}
        return
    if base in ("pextrb", "pextrw", "pextrd", "pextrq"):
        w = {"b": 8, "w": 16, "d": 32, "q": 64}[base[-1]]
        parts = lanes(read(ops[1]), w)
        value = parts[imm % len(parts)]
        mc.write(dst, insn, z3.ZeroExt(dst.size * 8 - w, value) if dst.size * 8 > w else value)
        return
    if base in UNARY or base in EXTENDS or base in BROADCASTS:
        sources = [read(values[-1])]
    elif base in ("pblendvb", "blendvps"):
        # SSE: the selector is xmm0; VEX names it last.
        sources = ([read(values[1]), read(values[2]), read(values[3])] if vex else
                   [read(dst), read(values[1]), mc.read_reg("xmm0")])
    elif base in ("pinsrb", "pinsrw", "pinsrd", "pinsrq"):
        sources = [read(values[1]), read(values[2])] if vex else [read(dst), read(values[1])]
    elif vex:
        sources = [read(op) for op in values[1:]]
    else:
        sources = [read(dst)] + [read(op) for op in values[1:]]
    mc.write(dst, insn, _vector_result(mc, base, sources, imm, insn))


def _vector_result(mc, m, sources, imm, insn):
    a = sources[0]
    b = sources[1] if len(sources) > 1 else None
    if m in ("movdqa", "movdqu", "movaps", "movups"):
        return a
    if m in ("pxor", "xorps"):
        return a ^ b
    if m in ("pand", "andps"):
        return a & b
    if m in ("por", "orps"):
        return a | b
    if m in ("pandn", "andnps"):
        return ~a & b
    if m in ("pinsrb", "pinsrw", "pinsrd", "pinsrq"):
        w = {"b": 8, "w": 16, "d": 32, "q": 64}[m[-1]]
        parts = lanes(a, w)
        parts[imm % len(parts)] = z3.Extract(w - 1, 0, b)
        return join(parts)
    if m == "pshufd":
        parts = lanes(a, 32)
        return join([parts[(imm >> (2 * i)) & 3] for i in range(4)])
    if m in ("pshuflw", "pshufhw"):
        parts = lanes(a, 16)
        half = 0 if m == "pshuflw" else 4
        picked = [parts[half + ((imm >> (2 * i)) & 3)] for i in range(4)]
        return join(picked + parts[4:] if half == 0 else parts[:4] + picked)
    if m in UNPACKS:
        w = UNPACKS[m]
        half = 0 if m[6] == "l" else 128 // w // 2
        x, y = lanes(a, w), lanes(b, w)
        return join([v for i in range(128 // w // 2) for v in (x[half + i], y[half + i])])
    if m in PACKS:
        w, signed = PACKS[m]
        return join([saturate(v, w // 2, signed) for v in lanes(a, w) + lanes(b, w)])
    if m in EXTENDS:
        narrow, wide, signed = EXTENDS[m]
        extend = z3.SignExt if signed else z3.ZeroExt
        return join([extend(wide - narrow, v) for v in lanes(a, narrow)[:128 // wide]])
    if m in BROADCASTS:
        w = BROADCASTS[m]
        return join([z3.Extract(w - 1, 0, a)] * (128 // w))
    if m in SHIFTS:
        w, kind = SHIFTS[m]
        if imm is None:  # by a vector's low 64 bits
            count = z3.Extract(63, 0, b)
            return join([z3.If(z3.UGE(count, w),
                               z3.BitVecVal(0, w) if kind != "a" else v >> (w - 1),
                               _lane_shift(kind, v, z3.Extract(w - 1, 0, count)))
                         for v in lanes(a, w)])
        if imm >= w:
            return (join([v >> (w - 1) for v in lanes(a, w)]) if kind == "a"
                    else z3.BitVecVal(0, 128))
        return join([_lane_shift(kind, v, z3.BitVecVal(imm, w)) for v in lanes(a, w)])
    if m in ("pslldq", "psrldq"):
        n = min(imm, 16)
        parts = lanes(a, 8)
        zeros = [z3.BitVecVal(0, 8)] * n
        return join((zeros + parts)[:16] if m == "pslldq" else (parts + zeros)[n:n + 16])
    if m in VARIABLE_SHIFTS:
        w, kind = VARIABLE_SHIFTS[m]
        return join([z3.If(z3.UGE(c, w), z3.BitVecVal(0, w) if kind != "a" else v >> (w - 1),
                           _lane_shift(kind, v, c))
                     for v, c in zip(lanes(a, w), lanes(b, w))])
    if m in LANEWISE:
        w, f = LANEWISE[m]
        return join([f(x, y) for x, y in zip(lanes(a, w), lanes(b, w))])
    if m == "pmulld":
        return join([mc.multiply(x, y) for x, y in zip(lanes(a, 32), lanes(b, 32))])
    if m == "pshufb":
        table = lanes(a, 8)
        picked = []
        for index in lanes(b, 8):
            value = table[15]
            for slot in reversed(range(15)):
                value = z3.If(z3.Extract(3, 0, index) == slot, table[slot], value)
            picked.append(z3.If(z3.Extract(7, 7, index) == 1, z3.BitVecVal(0, 8), value))
        return join(picked)
    if m in ("pblendvb", "blendvps"):
        w = 8 if m == "pblendvb" else 32
        selector = sources[2]
        return join([z3.If(z3.Extract(w - 1, w - 1, c) == 1, y, x) for x, y, c in
                     zip(lanes(a, w), lanes(b, w), lanes(selector, w))])
    if m in ("pblendd", "pblendw", "blendps"):
        w = 16 if m == "pblendw" else 32
        return join([y if (imm >> i) & 1 else x
                     for i, (x, y) in enumerate(zip(lanes(a, w), lanes(b, w)))])
    raise Unsupported(f"instruction {m} {insn.op_str}")


def _lane_shift(kind, v, count):
    return v << count if kind == "l" else z3.LShR(v, count) if kind == "r" else v >> count


def _signed_min(x, y):
    return z3.If(x < y, x, y)


def _signed_max(x, y):
    return z3.If(x > y, x, y)


def _unsigned_min(x, y):
    return z3.If(z3.ULT(x, y), x, y)


def _unsigned_max(x, y):
    return z3.If(z3.UGT(x, y), x, y)


def _add_saturate(signed, w):
    def f(x, y):
        extend = z3.SignExt if signed else z3.ZeroExt
        total = extend(1, x) + extend(1, y)
        if signed:
            return z3.Extract(w - 1, 0, z3.If(total > (1 << (w - 1)) - 1,
                                                z3.BitVecVal((1 << (w - 1)) - 1, w + 1),
                                                z3.If(total < -(1 << (w - 1)),
                                                      z3.BitVecVal(-(1 << (w - 1)), w + 1), total)))
        return z3.If(z3.Extract(w, w, total) == 1, z3.BitVecVal(-1, w), z3.Extract(w - 1, 0, total))
    return f


def _sub_saturate_unsigned(x, y):
    return z3.If(z3.ULT(x, y), z3.BitVecVal(0, x.size()), x - y)


UNARY = {"movdqa", "movdqu", "movaps", "movups", "pshufd", "pshuflw", "pshufhw"}
UNPACKS = {"punpcklbw": 8, "punpckhbw": 8, "punpcklwd": 16, "punpckhwd": 16, "punpckldq": 32,
           "punpckhdq": 32, "punpcklqdq": 64, "punpckhqdq": 64}
PACKS = {"packssdw": (32, True), "packsswb": (16, True), "packuswb": (16, False),
         "packusdw": (32, False)}
EXTENDS = {f"pmov{s}x{a}{b}": (n, m, s == "s")
           for s in "sz" for a, n in (("b", 8), ("w", 16), ("d", 32))
           for b, m in (("w", 16), ("d", 32), ("q", 64)) if m > n}
BROADCASTS = {"pbroadcastb": 8, "pbroadcastw": 16, "pbroadcastd": 32, "pbroadcastq": 64,
              "broadcastss": 32}
SHIFTS = {f"p{d}{k}{s}": (w, {"sll": "l", "srl": "r", "sra": "a"}[d + k])
          for d, k in (("s", "ll"), ("s", "rl"), ("s", "ra")) for s, w in
          (("w", 16), ("d", 32), ("q", 64)) if not (d + k == "sra" and s == "q")}
VARIABLE_SHIFTS = {"psllvd": (32, "l"), "psllvq": (64, "l"), "psrlvd": (32, "r"),
                   "psrlvq": (64, "r"), "psravd": (32, "a")}
LANEWISE = {
    "paddb": (8, lambda x, y: x + y), "paddw": (16, lambda x, y: x + y),
    "paddd": (32, lambda x, y: x + y), "paddq": (64, lambda x, y: x + y),
    "psubb": (8, lambda x, y: x - y), "psubw": (16, lambda x, y: x - y),
    "psubd": (32, lambda x, y: x - y), "psubq": (64, lambda x, y: x - y),
    "paddusb": (8, _add_saturate(False, 8)), "paddusw": (16, _add_saturate(False, 16)),
    "paddsb": (8, _add_saturate(True, 8)), "paddsw": (16, _add_saturate(True, 16)),
    "psubusb": (8, _sub_saturate_unsigned), "psubusw": (16, _sub_saturate_unsigned),
    "pcmpeqb": (8, lambda x, y: mask(x == y, 8)), "pcmpeqw": (16, lambda x, y: mask(x == y, 16)),
    "pcmpeqd": (32, lambda x, y: mask(x == y, 32)), "pcmpeqq": (64, lambda x, y: mask(x == y, 64)),
    "pcmpgtb": (8, lambda x, y: mask(x > y, 8)), "pcmpgtw": (16, lambda x, y: mask(x > y, 16)),
    "pcmpgtd": (32, lambda x, y: mask(x > y, 32)), "pcmpgtq": (64, lambda x, y: mask(x > y, 64)),
    "pminsb": (8, _signed_min), "pminsw": (16, _signed_min), "pminsd": (32, _signed_min),
    "pmaxsb": (8, _signed_max), "pmaxsw": (16, _signed_max), "pmaxsd": (32, _signed_max),
    "pminub": (8, _unsigned_min), "pminuw": (16, _unsigned_min), "pminud": (32, _unsigned_min),
    "pmaxub": (8, _unsigned_max), "pmaxuw": (16, _unsigned_max), "pmaxud": (32, _unsigned_max),
    "pmullw": (16, lambda x, y: x * y),
}
BINARY = ({"pxor", "xorps", "pand", "andps", "por", "orps", "pandn", "andnps", "pmulld",
           "pshufb"} | set(UNPACKS) | set(PACKS) | set(LANEWISE))
VECTOR = (BINARY | UNARY | {"movd", "movq", "pinsrb", "pinsrw", "pinsrd", "pinsrq", "pextrb",
                            "pextrw", "pextrd", "pextrq", "ptest", "pblendvb", "blendvps",
                            "pblendd", "pblendw", "blendps", "movmskpd", "pslldq", "psrldq"}
          | set(EXTENDS) | set(BROADCASTS) | set(SHIFTS) | set(VARIABLE_SHIFTS))


# FORMS: each mnemonic capstone prints, its semantics above, and the forms it is read in: the
# operands' kinds as signature() gives them, but for immediates, which name the values the
# encoding holds (i8, i16, i32: signed; i64; u8: unsigned; one: the constant 1) and for
# addresses a lea computes without reading memory (a32, a64). An instruction of any other
# mnemonic or form is refused; semantics.py runs every form written here.
SIZES = (8, 16, 32, 64)


def _imm(w):
    return f"i{min(w, 32)}"


def _operand_forms(*patterns, widths=SIZES):
    """Forms from patterns over one width w: r (a general register), m (memory), i (an
    immediate as the encoding takes it at w), each of width w."""
    forms = set()
    for w in widths:
        for pattern in patterns:
            forms.add(",".join({"r": f"r{w}", "m": f"m{w}", "i": _imm(w)}.get(k, k)
                               for k in pattern.split(",")))
    return forms


def _vector_forms(sse, vex):
    return {"sse": set(sse), "vex": set(vex)}


def _table():
    table = {}

    def add(names, handler, forms):
        for name in names.split() if isinstance(names, str) else names:
            table[name] = (handler, set(forms))

    add("nop", _nothing, {"", "m16", "m32"})
    add("endbr64", _nothing, {""})
    add("ret", _ret, {""})
    add("mov", _mov, _operand_forms("r,r", "r,m", "m,r", "r,i", "m,i"))
    add("movabs", _mov, {"r64,i64"})
    add("movsx", _extend(z3.SignExt), {"r16,r8", "r32,r8", "r64,r8", "r32,r16", "r64,r16",
                                        "r16,m8", "r32,m8", "r64,m8", "r32,m16", "r64,m16"})
    add("movzx", _extend(z3.ZeroExt), {"r16,r8", "r32,r8", "r64,r8", "r32,r16", "r64,r16",
                                        "r16,m8", "r32,m8", "r64,m8", "r32,m16", "r64,m16"})
    add("movsxd", _extend(z3.SignExt), {"r64,r32", "r64,m32"})
    add("lea", _lea, {"r32,a32", "r64,a64"})
    for m in ("add", "sub", "cmp"):
        add(m, _add_sub(m), _operand_forms("r,r", "r,m", "m,r", "r,i", "m,i"))
    for m in ("and", "or", "xor"):
        add(m, _logic(m), _operand_forms("r,r", "r,m", "m,r", "r,i", "m,i"))
    add("test", _logic("test"), _operand_forms("r,r", "m,r", "r,i", "m,i"))
    for m in ("adc", "sbb"):
        add(m, _carry_arith(m), _operand_forms("r,r", "r,m", "m,r", "r,i", "m,i"))
    add("andn", _andn, _operand_forms("r,r,r", "r,r,m", widths=(32, 64)))
    for m in ("inc", "dec"):
        add(m, _inc_dec(m), _operand_forms("r", "m"))
    add("not", _not, _operand_forms("r", "m"))
    add("neg", _neg, _operand_forms("r", "m"))
    for m in ("shl", "shr", "sar", "ror", "rol"):
        forms = set()
        for w in SIZES:
            forms |= {f"r{w},u8", f"m{w},u8", f"r{w},cl", f"m{w},cl", f"r{w},one", f"m{w},one"}
        add(m, _rotate(m) if m in ("ror", "rol") else _shift(m), forms)
    add("rorx", _rorx, {"r32,r32,u8", "r32,m32,u8", "r64,r64,u8", "r64,m64,u8"})
    for m in ("shrd", "shld"):
        add(m, _double_shift(m), {f"{d}{w},r{w},{c}" for w in (32, 64) for d in "rm"
                                  for c in ("u8", "cl")})
    for m in ("shlx", "shrx", "sarx"):
        add(m, _shift_bmi, _operand_forms("r,r,r", "r,m,r", widths=(32, 64)))
    add("imul", _imul, _operand_forms("r,r", "r,m", "r,r,i", "r,m,i", widths=(16, 32, 64)))
    for condition, test in CONDITIONS.items():
        add("cmov" + condition, _cmov(test), _operand_forms("r,r", "r,m", widths=(16, 32, 64)))
        add("set" + condition, _set(test), {"r8", "m8"})
    add("bt", _bt, {f"r{w},r{w}" for w in (16, 32, 64)} | {f"{k}{w},u8" for w in (16, 32, 64)
                                                          for k in "rm"})
    add("xchg", _xchg, _operand_forms("r,r", "m,r"))
    add("push", _push, {"r64", "m64", "i8", "i32"})
    add("pop", _pop, {"r64", "m64"})

    vector = {}  # base mnemonic: its SSE forms, its VEX forms
    for name in BINARY:
        vector[name] = ({"x,x", "x,m128"}, {"x,x,x", "x,x,m128"})
    for name in ("movdqa", "movdqu", "movaps", "movups"):
        vector[name] = ({"x,x", "x,m128", "m128,x"},) * 2
    for name in ("pshufd", "pshuflw", "pshufhw"):
        vector[name] = ({"x,x,u8", "x,m128,u8"},) * 2
    vector["movd"] = ({"x,r32", "r32,x", "x,m32", "m32,x"},) * 2
    vector["movq"] = ({"x,r64", "r64,x", "x,x", "x,m64", "m64,x"},) * 2
    for name, w in (("pinsrb", 8), ("pinsrw", 16), ("pinsrd", 32), ("pinsrq", 64)):
        register = "r64" if w == 64 else "r32"
        vector[name] = ({f"x,{register},u8", f"x,m{w},u8"},
                        {f"x,x,{register},u8", f"x,x,m{w},u8"})
    for name, w in (("pextrb", 8), ("pextrw", 16), ("pextrd", 32), ("pextrq", 64)):
        register = "r64" if w == 64 else "r32"
        vector[name] = ({f"{register},x,u8", f"m{w},x,u8"},) * 2
    for name, (narrow, wide, _) in EXTENDS.items():
        vector[name] = ({"x,x", f"x,m{narrow * 128 // wide}"},) * 2
    for name, w in BROADCASTS.items():
        vector[name] = (set(), {"x,x", f"x,m{w}"})
    for name in SHIFTS:
        vector[name] = ({"x,u8", "x,x", "x,m128"}, {"x,x,u8", "x,x,x", "x,x,m128"})
    for name in ("pslldq", "psrldq"):
        vector[name] = ({"x,u8"}, {"x,x,u8"})
    for name in VARIABLE_SHIFTS:
        vector[name] = (set(), {"x,x,x", "x,x,m128"})
    vector["ptest"] = ({"x,x", "x,m128"},) * 2
    for name in ("pblendvb", "blendvps"):
        vector[name] = ({"x,x", "x,m128"}, {"x,x,x,x", "x,x,m128,x"})
    vector["pblendd"] = (set(), {"x,x,x,u8", "x,x,m128,u8"})
    for name in ("pblendw", "blendps"):
        vector[name] = ({"x,x,u8", "x,m128,u8"}, {"x,x,x,u8", "x,x,m128,u8"})
    vector["movmskpd"] = ({"r32,x"},) * 2
    assert set(vector) == VECTOR, set(vector) ^ VECTOR
    for name, (sse, vex) in vector.items():
        if sse:
            add(name, _vector, sse)
        if vex:
            add("v" + name, _vector, vex)
    return table


RAW_FORMS = _table()  # mnemonic: (handler, forms with their immediates' kinds)


def read_as(form):
    """The signature an instruction of a form has: immediates as i, addresses as memory, the
    count register and the constant 1 as capstone gives them."""
    kinds = []
    for kind in form.split(",") if form else []:
        if kind[0] == "i" or kind[0] == "u":
            kind = "i"
        elif kind[0] == "a":
            kind = "m" + kind[1:]
        elif kind == "cl":
            kind = "r8"
        elif kind == "one":
            kind = "i"
        kinds.append(kind)
    return ",".join(kinds)


FORMS = {m: (handler, {read_as(f) for f in forms}) for m, (handler, forms) in RAW_FORMS.items()}


def translate(path, name, signature_of):
    """The function's effect, from entry to ret, for every entry state its convention admits."""
    with open(path, "rb") as f:
        pe = f.read(2) == b"MZ"
    abi = "ms" if pe else "sysv"
    function = artefact.Pe(path).function(name) if pe else artefact.elf_function(path, name, 62)
    disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64)
    disassembler.detail = True
    machine = Machine(name, abi, frame(abi, signature_of))
    count = execute(machine, function, disassembler)
    return convention(machine, name, count, signature_of)


def frame(abi, signature_of):
    """The stack a function of this signature may reach under the convention."""
    if abi == "ms":
        return Frame("rsp", 0, 8 + HOME_AREA)
    slots = max(0, signature_of.integer_arguments(2) - len(SYSV_WORDS))
    return Frame("rsp", 128, 8 + 8 * slots)


def convention(machine, name, count, signature_of):
    """The translation's inputs and kept facts, as the function's calling convention has them."""
    entry = machine.entry
    records = signature_of.records
    if machine.abi == "sysv":
        words = [entry[r] for r in SYSV_WORDS[:2 * records]]
        if signature_of.flag:
            words.append(z3.Concat(*[machine.entry_byte(8 + 8 * (len(words) - 6) + i)
                                     for i in reversed(range(8))]))
    else:
        words = []
        # A record is 12 bytes; the high half of its second word lies beyond it, and so is
        # anything at all (the replay ignores it).
        for record in range(records):
            words += [machine.record_word(record, 0, 8),
                      z3.Concat(machine.unknown("beyond", 32), machine.record_word(record, 8, 4))]
        if signature_of.flag:
            words.append(entry[["rcx", "rdx", "r8", "r9"][records]])
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    flag = z3.Extract(7, 0, words[-1]) if signature_of.flag else None
    return_address = z3.Concat(*[machine.entry_byte(i) for i in reversed(range(8))])
    home = range(8, 8 + HOME_AREA) if machine.abi == "ms" else range(0)
    frame_kept = [machine.stack[o] == machine.entry_byte(o) for o in sorted(machine.stack)
                  if o >= 8 and o not in home]
    kept = [
        ("rsp comes back one slot above its entry value", machine.regs["rsp"] == entry["rsp"] + 8,
         True),
        ("the registers the caller keeps are restored",
         z3.And(*[machine.regs[r] == entry[r] for r in KEPT[machine.abi]]), True),
        ("the caller's frame holds what it held", z3.And(*frame_kept), True),
        ("ret returns to the caller", machine.returned_to == return_address, False),
    ]
    return Translation(name, count, words, dates, flag, z3.Extract(31, 0, machine.regs["rax"]),
                       kept, [], machine.multiplied)
