"""x86-64 machine code of one function, as bit-vector formulas of its inputs.

The artefact is the library file itself: a Linux shared library (ELF, the System V calling
convention) or a Windows DLL (PE32+, the Microsoft x64 convention). The function's bytes are read
at the address its export gives, disassembled with capstone and executed symbolically, one
instruction after another. What this trusts: capstone's decoding, and the semantics written below
for each instruction, which follow Intel's manual (a 32-bit write clears the upper half of its
register, 8- and 16-bit writes keep it; shift counts are masked to 5 or 6 bits; a VEX-encoded
instruction reads its sources and leaves the first untouched). Flags that the manual leaves
undefined become fresh unknowns, so code that read them could not be proved.

The 128-bit vector registers are inputs too, each any value at entry; the vector instructions
below work on them lane by lane, as the manual's pseudocode does, in their SSE (destination and
first source one register) and VEX (three or four operands) forms. A 256-bit register is refused.

Memory is what the convention gives the function: its stack (the return address and, above it,
the caller's frame, addressed from rsp by constants) and, under the Microsoft convention, the
three records the caller passes by address in rcx, rdx and r8. A store is allowed to the stack
alone; at ret, every byte of the caller's frame that was stored to must hold its entry value
again, and the return address too. Any other address is refused.

The code must be straight-line and end in ret.
"""
import capstone
import z3
from capstone import x86_const as x86

from artefact import (Symbolic, Translation, Unsupported, date_of, elf_function, execute, join,
                      lanes, mask, pe_function, saturate)

XMM = [f"xmm{i}" for i in range(16)]
REGISTERS = ["rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp"] + [f"r{i}" for i in
                                                                         range(8, 16)]
# What each convention says the callee keeps for its caller, besides rsp.
KEPT = {
    "sysv": ["rbx", "rbp", "r12", "r13", "r14", "r15"],
    "ms": ["rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"] + XMM[6:],
}
# Where each convention puts a function's arguments: records in register pairs (System V) or by
# address (Microsoft); vintrel's flag in a stack slot (System V) or in r9 (Microsoft).
RECORD_POINTERS = ["rcx", "rdx", "r8"]
SYSV_WORDS = ["rdi", "rsi", "rdx", "rcx", "r8", "r9"]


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
CONDITIONS.update({"c": CONDITIONS["b"], "nc": CONDITIONS["ae"], "z": CONDITIONS["e"],
                   "nz": CONDITIONS["ne"], "nae": CONDITIONS["b"], "nb": CONDITIONS["ae"],
                   "na": CONDITIONS["be"], "nbe": CONDITIONS["a"], "nge": CONDITIONS["l"],
                   "nl": CONDITIONS["ge"], "ng": CONDITIONS["le"], "nle": CONDITIONS["g"]})


class Machine(Symbolic):
    """The registers, flags and memory of one call, from its entry to its ret."""

    def __init__(self, name, abi):
        super().__init__(name)
        self.abi = abi
        self.regs = {r: z3.BitVec(f"{name}.{r}", 64) for r in REGISTERS}
        self.regs.update({r: z3.BitVec(f"{name}.{r}", 128) for r in XMM})
        self.entry = dict(self.regs)
        self.flags = {f: z3.Bool(f"{name}.{f}.entry") for f in ("cf", "zf", "sf", "of")}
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
        """Where a memory operand points: ("stack", offset from rsp at entry) or, under the
        Microsoft convention, ("record", which, offset). Anything else is refused."""
        address = self.address(op, insn)
        delta = z3.simplify(address - self.entry["rsp"])
        if z3.is_bv_value(delta):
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
            name = insn.reg_name(op.reg)
            if name.startswith("ymm") or name.startswith("zmm"):
                raise Unsupported(f"register {name} wider than 128 bits")
            return self.read_reg(name)
        if op.type == x86.X86_OP_IMM:
            return z3.BitVecVal(op.imm & (2**width - 1), width)
        if op.type == x86.X86_OP_MEM:
            kind, where = self.locate(op, insn)
            if kind == "stack":
                data = [self.stack_byte(where + i) for i in range(op.size)]
            else:
                data = [self.record_byte(where[0], where[1] + i) for i in range(op.size)]
            return z3.Concat(*reversed(data)) if len(data) > 1 else data[0]
        raise Unsupported(f"operand in {insn.mnemonic} {insn.op_str}")

    def write(self, op, insn, value):
        if op.type == x86.X86_OP_REG:
            name = insn.reg_name(op.reg)
            if name.startswith("ymm") or name.startswith("zmm"):
                raise Unsupported(f"register {name} wider than 128 bits")
            self.write_reg(name, value)
        elif op.type == x86.X86_OP_MEM:
            kind, where = self.locate(op, insn)
            if kind != "stack":
                raise Unsupported(f"a store into the caller's record in {insn.mnemonic} "
                                  f"{insn.op_str}")
            self.store(where, value, op.size)
        else:
            raise Unsupported(f"destination in {insn.mnemonic} {insn.op_str}")

    def store(self, offset, value, size):
        for i in range(size):
            self.stack[offset + i] = z3.simplify(z3.Extract(8 * i + 7, 8 * i, value))

    # Flags.
    def set_result_flags(self, result, cf, of):
        self.flags = {"cf": cf, "of": of, "zf": result == 0,
                      "sf": z3.Extract(result.size() - 1, result.size() - 1, result) == 1}

    def forget_flags(self):
        self.flags = {f: self.unknown(f) for f in ("cf", "zf", "sf", "of")}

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
            out = z3.Extract(w - n, w - n, a) == 1 if n <= w else z3.BoolVal(False)
        else:
            out = z3.Extract(n - 1, n - 1, a) == 1
        sign = lambda v: z3.Extract(w - 1, w - 1, v) == 1
        of = {"shl": sign(result) != out, "shr": sign(a), "sar": z3.BoolVal(False)}[kind]
        self.set_result_flags(result, out, of if n == 1 else self.unknown("of"))

    # Instructions.
    def step(self, insn):
        m, ops = insn.mnemonic, insn.operands
        width = lambda i: ops[i].size * 8
        if m in ("nop", "endbr64") or (m == "xchg" and len(ops) == 2 and
                                       ops[0].type == ops[1].type == x86.X86_OP_REG and
                                       ops[0].reg == ops[1].reg):
            return
        if m in ("mov", "movabs"):
            self.write(ops[0], insn, self.read(ops[1], insn, width(0)))
        elif m in ("movsxd", "movsx"):
            src = self.read(ops[1], insn, width(1))
            self.write(ops[0], insn, z3.SignExt(width(0) - width(1), src))
        elif m == "movzx":
            src = self.read(ops[1], insn, width(1))
            self.write(ops[0], insn, z3.ZeroExt(width(0) - width(1), src))
        elif m == "lea":
            self.write(ops[0], insn, z3.Extract(width(0) - 1, 0, self.address(ops[1], insn)))
        elif m in ("add", "sub", "cmp"):
            a = self.read(ops[0], insn, width(0))
            b = self.read(ops[1], insn, width(0))  # an immediate comes sign-extended
            result = a + b if m == "add" else a - b
            (self.add_flags if m == "add" else self.sub_flags)(a, b, result)
            if m != "cmp":
                self.write(ops[0], insn, result)
        elif m in ("and", "or", "xor", "test"):
            a = self.read(ops[0], insn, width(0))
            b = self.read(ops[1], insn, width(0))
            result = a & b if m in ("and", "test") else a | b if m == "or" else a ^ b
            self.set_result_flags(result, z3.BoolVal(False), z3.BoolVal(False))
            if m != "test":
                self.write(ops[0], insn, result)
        elif m == "andn":
            a, b = self.read(ops[1], insn, width(0)), self.read(ops[2], insn, width(0))
            result = ~a & b
            self.set_result_flags(result, z3.BoolVal(False), z3.BoolVal(False))
            self.write(ops[0], insn, result)
        elif m in ("inc", "dec"):
            a = self.read(ops[0], insn, width(0))
            one = z3.BitVecVal(1, a.size())
            result = a + one if m == "inc" else a - one
            carry = self.flags["cf"]  # inc and dec leave the carry flag alone
            (self.add_flags if m == "inc" else self.sub_flags)(a, one, result)
            self.flags["cf"] = carry
            self.write(ops[0], insn, result)
        elif m == "not":
            self.write(ops[0], insn, ~self.read(ops[0], insn, width(0)))
        elif m == "neg":
            a = self.read(ops[0], insn, width(0))
            zero = z3.BitVecVal(0, a.size())
            self.sub_flags(zero, a, zero - a)
            self.write(ops[0], insn, zero - a)
        elif m in ("shl", "sal", "shr", "sar"):
            kind = "shl" if m == "sal" else m
            a = self.read(ops[0], insn, width(0))
            if len(ops) == 1:
                count = z3.BitVecVal(1, a.size())
            else:
                count = z3.ZeroExt(a.size() - 8, self.read(ops[1], insn, 8))  # cl or an imm8
            count = count & (63 if a.size() == 64 else 31)
            result = self.shift(kind, a, count)
            self.write(ops[0], insn, result)
            self.shift_flags(kind, a, count, result)
        elif m in ("shlx", "shrx", "sarx"):
            # BMI2: dst = src shifted by a register's masked count; no flag is touched.
            a = self.read(ops[1], insn, width(0))
            count = self.read(ops[2], insn, width(0)) & (63 if a.size() == 64 else 31)
            self.write(ops[0], insn, self.shift(m[:3], a, count))
        elif m == "imul" and len(ops) in (2, 3):
            a = self.read(ops[1 if len(ops) == 3 else 0], insn, width(0))
            b = self.read(ops[2 if len(ops) == 3 else 1], insn, width(0))
            self.write(ops[0], insn, self.multiply(a, b))
            self.forget_flags()
        elif m.startswith("cmov") and m[4:] in CONDITIONS:
            chosen = z3.If(CONDITIONS[m[4:]](self.flags), self.read(ops[1], insn, width(0)),
                           self.read(ops[0], insn, width(0)))
            self.write(ops[0], insn, chosen)  # a 32-bit cmov clears the upper half either way
        elif m.startswith("set") and m[3:] in CONDITIONS:
            self.write(ops[0], insn, z3.If(CONDITIONS[m[3:]](self.flags), z3.BitVecVal(1, 8),
                                           z3.BitVecVal(0, 8)))
        elif m == "bt":
            a = self.read(ops[0], insn, width(0))
            bit = z3.ZeroExt(a.size() - 8, z3.Extract(7, 0, self.read(ops[1], insn, 8)))
            self.forget_flags()
            self.flags["cf"] = z3.Extract(0, 0, z3.LShR(a, bit & (a.size() - 1))) == 1
        elif m == "xchg":
            a, b = self.read(ops[0], insn, width(0)), self.read(ops[1], insn, width(0))
            self.write(ops[0], insn, b)
            self.write(ops[1], insn, a)
        elif m == "push":
            value = self.read(ops[0], insn, 64)
            self.regs["rsp"] = z3.simplify(self.regs["rsp"] - 8)
            self.store(self.rsp_offset(), value, 8)
        elif m == "pop":
            offset = self.rsp_offset()
            value = z3.Concat(*[self.stack_byte(offset + i) for i in reversed(range(8))])
            self.regs["rsp"] = z3.simplify(self.regs["rsp"] + 8)
            self.write(ops[0], insn, value)
        elif m in ("adc", "sbb"):
            a = self.read(ops[0], insn, width(0))
            b = self.read(ops[1], insn, width(0))  # an immediate comes sign-extended
            w = a.size()
            carry = z3.If(self.flags["cf"], z3.BitVecVal(1, w + 1), z3.BitVecVal(0, w + 1))
            if m == "adc":
                unsigned = z3.ZeroExt(1, a) + z3.ZeroExt(1, b) + carry
                signed = z3.SignExt(1, a) + z3.SignExt(1, b) + carry
            else:
                unsigned = z3.ZeroExt(1, a) - z3.ZeroExt(1, b) - carry
                signed = z3.SignExt(1, a) - z3.SignExt(1, b) - carry
            result = z3.Extract(w - 1, 0, unsigned)
            self.set_result_flags(result, z3.Extract(w, w, unsigned) == 1,
                                  signed != z3.SignExt(1, result))
            self.write(ops[0], insn, result)
        elif m in VECTOR or (m.startswith("v") and m[1:] in VECTOR):
            self.vector(m, ops, insn)
        elif m == "ret" and not ops:
            offset = self.rsp_offset()
            self.returned_to = z3.Concat(*[self.stack_byte(offset + i) for i in reversed(range(8))])
            self.regs["rsp"] = z3.simplify(self.regs["rsp"] + 8)
        else:
            raise Unsupported(f"instruction {m} {insn.op_str}")

    @staticmethod
    def shift(kind, a, count):
        return a << count if kind == "shl" else z3.LShR(a, count) if kind == "shr" else a >> count

    def vector(self, m, ops, insn):
        """The vector instructions, SSE or VEX, lane by lane. Sources are read as the encoding
        says: an SSE instruction's first source is its destination, a VEX one names its own."""
        vex = m.startswith("v") and m[1:] in VECTOR
        base = m[1:] if vex else m
        dst = ops[0]
        imm = ops[-1].imm if ops[-1].type == x86.X86_OP_IMM else None
        values = [o for o in ops if o.type != x86.X86_OP_IMM]
        read = lambda op: self.read(op, insn, op.size * 8)
        if base in ("movd", "movq"):
            # The low 32 or 64 bits of the source; a vector destination gets zeros above them.
            w = 32 if base == "movd" else 64
            source = z3.Extract(w - 1, 0, read(ops[1]))
            if dst.type == x86.X86_OP_REG and insn.reg_name(dst.reg) in XMM:
                source = z3.ZeroExt(128 - w, source)
            self.write(dst, insn, source)
            return
        if base == "movmskpd":
            signs = [z3.Extract(63, 63, v) for v in lanes(read(ops[1]), 64)]
            self.write(dst, insn, z3.ZeroExt(dst.size * 8 - 2, join(signs)))
            return
        if base == "ptest":
            a, b = read(ops[0]), read(ops[1])
            self.flags = {"zf": a & b == 0, "cf": ~a & b == 0, "sf": z3.BoolVal(False),
                          "of": z3.BoolVal(False)}
            return
        if base in ("pextrb", "pextrw", "pextrd", "pextrq"):
            w = {"b": 8, "w": 16, "d": 32, "q": 64}[base[-1]]
            parts = lanes(read(ops[1]), w)
            value = parts[imm % len(parts)]
            self.write(dst, insn, z3.ZeroExt(dst.size * 8 - w, value) if dst.size * 8 > w else value)
            return
        if base in UNARY or base in EXTENDS or base in BROADCASTS:
            sources = [read(values[-1])]
        elif base in ("pblendvb", "blendvps"):
            # SSE: the selector is xmm0; VEX names it last.
            sources = ([read(values[1]), read(values[2]), read(values[3])] if vex else
                       [read(dst), read(values[1]), self.read_reg("xmm0")])
        elif base in ("pinsrb", "pinsrw", "pinsrd", "pinsrq"):
            sources = [read(values[1]), read(values[2])] if vex else [read(dst), read(values[1])]
        elif vex:
            sources = [read(op) for op in values[1:]]
        else:
            sources = [read(dst)] + [read(op) for op in values[1:]]
        self.write(dst, insn, self.vector_result(base, sources, imm, insn))

    def vector_result(self, m, sources, imm, insn):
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
        if m in ("punpcklbw", "punpckhbw", "punpcklwd", "punpckhwd", "punpckldq", "punpckhdq",
                 "punpcklqdq", "punpckhqdq"):
            w = {"bw": 8, "wd": 16, "dq": 32, "qdq": 64}[m[7:] if m.endswith("qdq") else m[-2:]]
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
                return join([z3.If(z3.UGE(count, w), z3.BitVecVal(0, w) if kind != "a" else v >> (w - 1),
                                   self.lane_shift(kind, v, z3.Extract(w - 1, 0, count)))
                             for v in lanes(a, w)])
            if imm >= w:
                return (join([v >> (w - 1) for v in lanes(a, w)]) if kind == "a"
                        else z3.BitVecVal(0, 128))
            return join([self.lane_shift(kind, v, z3.BitVecVal(imm, w)) for v in lanes(a, w)])
        if m in ("pslldq", "psrldq"):
            n = min(imm, 16)
            parts = lanes(a, 8)
            zeros = [z3.BitVecVal(0, 8)] * n
            return join((zeros + parts)[:16] if m == "pslldq" else (parts + zeros)[n:n + 16])
        if m in VARIABLE_SHIFTS:
            w, kind = VARIABLE_SHIFTS[m]
            return join([z3.If(z3.UGE(c, w), z3.BitVecVal(0, w) if kind != "a" else v >> (w - 1),
                               self.lane_shift(kind, v, c))
                         for v, c in zip(lanes(a, w), lanes(b, w))])
        if m in LANEWISE:
            w, f = LANEWISE[m]
            return join([f(x, y) for x, y in zip(lanes(a, w), lanes(b, w))])
        if m == "pmulld":
            return join([self.multiply(x, y) for x, y in zip(lanes(a, 32), lanes(b, 32))])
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

    @staticmethod
    def lane_shift(kind, v, count):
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
VECTOR = ({"movd", "movq", "movdqa", "movdqu", "movaps", "movups", "pxor", "xorps", "pand",
           "andps", "por", "orps", "pandn", "andnps", "pinsrb", "pinsrw", "pinsrd", "pinsrq",
           "pextrb", "pextrw", "pextrd", "pextrq", "pshufd", "pshuflw", "pshufhw", "punpcklbw",
           "punpckhbw", "punpcklwd", "punpckhwd", "punpckldq", "punpckhdq", "punpcklqdq",
           "punpckhqdq", "pmulld", "pshufb", "ptest", "pblendvb", "blendvps", "pblendd",
           "pblendw", "blendps", "movmskpd", "pslldq", "psrldq"}
          | set(PACKS) | set(EXTENDS) | set(BROADCASTS) | set(SHIFTS) | set(VARIABLE_SHIFTS)
          | set(LANEWISE))


def translate(path, name):
    """The function's effect, from entry to ret, for every entry state its convention admits."""
    with open(path, "rb") as f:
        pe = f.read(2) == b"MZ"
    abi = "ms" if pe else "sysv"
    address, code = pe_function(path, name) if pe else elf_function(path, name, 62)
    disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64)
    disassembler.detail = True
    machine = Machine(name, abi)
    count = execute(machine, name, disassembler, code, address, sized=not pe)
    return convention(machine, name, count)


def convention(machine, name, count):
    """The translation's inputs and kept facts, as the function's calling convention has them."""
    entry = machine.entry
    records = 3 if name == "vintrel" else 1
    if machine.abi == "sysv":
        words = [entry[r] for r in SYSV_WORDS[:2 * records]]
        if name == "vintrel":
            words.append(z3.Concat(*[machine.entry_byte(8 + i) for i in reversed(range(8))]))
    else:
        words = []
        # A record is 12 bytes; the high half of its second word lies beyond it, and so is
        # anything at all (the replay ignores it).
        for record in range(records):
            words += [machine.record_word(record, 0, 8),
                      z3.Concat(machine.unknown("beyond", 32), machine.record_word(record, 8, 4))]
        if name == "vintrel":
            words.append(entry["r9"])
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    flag = z3.Extract(7, 0, words[-1]) if name == "vintrel" else None
    return_address = z3.Concat(*[machine.entry_byte(i) for i in reversed(range(8))])
    frame = [machine.stack[o] == machine.entry_byte(o) for o in sorted(machine.stack) if o >= 0]
    kept = [
        ("rsp comes back one slot above its entry value", machine.regs["rsp"] == entry["rsp"] + 8),
        ("the registers the caller keeps are restored",
         z3.And(*[machine.regs[r] == entry[r] for r in KEPT[machine.abi]])),
        ("ret returns to the caller, whose frame holds what it held",
         z3.And(machine.returned_to == return_address, *frame)),
    ]
    return Translation(name, count, words, dates, flag, z3.Extract(31, 0, machine.regs["rax"]),
                       kept, [], machine.multiplied)
