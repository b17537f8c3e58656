"""x86-64 machine code of one function, as bit-vector formulas of its inputs.

The artefact is the built shared library itself: the function's bytes are read from the ELF file
at the address its symbol gives, disassembled with capstone, and executed symbolically, one
instruction after another. What this trusts: capstone's decoding, and the semantics written below
for each instruction, which follow Intel's manual (a 32-bit write clears the upper half of its
register, 8- and 16-bit writes keep it; shift counts are masked to 5 or 6 bits). Flags that the
manual leaves undefined, and those of shifts (unchanged when the masked count is 0), become fresh
unknowns, so code that read them could not be proved. Memory is the stack alone: the return
address and the caller's argument slots above it, addressed from rsp by constants.

The 128-bit SSE registers are inputs too, each any value at entry; the vector instructions below
work on them lane by lane, as the manual's pseudocode does (saturating packs and subtraction, the
byte shuffle with its zeroing bit, ptest's two flags). Only the legacy SSE encodings are read:
AVX's VEX forms are refused like any other instruction this file does not know.

The code must be straight-line and end in ret. An instruction, operand or address this file does
not know raises Unsupported: the proof fails loudly, never passes.
"""
import struct

import capstone
import z3
from capstone import x86_const as x86

from lemmas import INVERSE_25, times_inverse_25

XMM = [f"xmm{i}" for i in range(16)]


def lanes(value, width):
    """A vector's lanes of the given width, lowest first."""
    return [z3.Extract(width * i + width - 1, width * i, value)
            for i in range(value.size() // width)]


def join(parts):
    """Lanes, lowest first, as one vector."""
    return z3.Concat(*reversed(parts)) if len(parts) > 1 else parts[0]


def saturate(value, width, signed):
    """A lane, read as signed, clamped to the signed or unsigned range of width bits."""
    low, high = (-(1 << (width - 1)), (1 << (width - 1)) - 1) if signed else (0, (1 << width) - 1)
    n = value.size()
    clamped = z3.If(value < low, z3.BitVecVal(low, n),
                    z3.If(value > high, z3.BitVecVal(high, n), value))
    return z3.Extract(width - 1, 0, clamped)


def mask(condition, width):
    return z3.If(condition, z3.BitVecVal(-1, width), z3.BitVecVal(0, width))


class Unsupported(Exception):
    pass


def function_bytes(path, name):
    """The bytes of the named function symbol of an ELF64 little-endian shared library."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise Unsupported(f"{path} is not a 64-bit little-endian ELF file")
    if struct.unpack_from("<H", data, 18)[0] != 62:
        raise Unsupported(f"{path} is not x86-64 code")
    shoff, = struct.unpack_from("<Q", data, 40)
    shentsize, shnum = struct.unpack_from("<HH", data, 58)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
                for i in range(shnum)]
    for _, kind, _, _, offset, size, link, _, _, entsize in sections:
        if kind != 11:  # SHT_DYNSYM: the exported symbols
            continue
        strings = sections[link][4]
        for at in range(offset, offset + size, entsize):
            st_name, _, _, _, value, length = struct.unpack_from("<IBBHQQ", data, at)
            end = data.index(b"\0", strings + st_name)
            if data[strings + st_name:end].decode() == name and value:
                for _, _, _, addr, sec_offset, sec_size, _, _, _, _ in sections:
                    if addr <= value < addr + sec_size and sec_offset:
                        start = sec_offset + value - addr
                        return value, data[start:start + length]
    raise Unsupported(f"no exported function {name} in {path}")


REGISTERS = ["rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp"] + [f"r{i}" for i in
                                                                         range(8, 16)]
CALLEE_SAVED = ["rbx", "rbp", "r12", "r13", "r14", "r15"]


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


class Machine:
    """The registers, flags and stack of one call, from its entry to its ret."""

    def __init__(self, name):
        self.name = name
        self.regs = {r: z3.BitVec(f"{name}.{r}", 64) for r in REGISTERS}
        self.regs.update({r: z3.BitVec(f"{name}.{r}", 128) for r in XMM})
        self.entry = dict(self.regs)
        self.flags = {f: z3.Bool(f"{name}.{f}.entry") for f in ("cf", "zf", "sf", "of")}
        self.stack = {}  # byte offset from rsp at entry -> 8-bit value
        self.entry_stack = {}  # the same, as the caller left it
        self.fresh = 0
        self.multiplied = []  # arguments of times_inverse_25
        self.returned = False

    def unknown(self, what, width=None):
        self.fresh += 1
        if width is None:
            return z3.Bool(f"{self.name}.{what}.{self.fresh}")
        return z3.BitVec(f"{self.name}.{what}.{self.fresh}", width)

    def entry_byte(self, offset):
        """The byte at rsp(entry) + offset as the caller left it: an input, named by offset."""
        if offset not in self.entry_stack:
            self.entry_stack[offset] = z3.BitVec(f"{self.name}.stack[{offset}]", 8)
        return self.entry_stack[offset]

    def stack_byte(self, offset):
        """The byte at rsp(entry) + offset now."""
        if offset not in self.stack:
            self.stack[offset] = self.entry_byte(offset)
        return self.stack[offset]

    # Operands.
    def address(self, op, insn):
        """The value of lea's address expression."""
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

    def stack_offset(self, op, insn):
        mem = op.mem
        if mem.base == 0 or insn.reg_name(mem.base) != "rsp" or mem.index != 0:
            raise Unsupported(f"memory other than the stack in {insn.mnemonic} {insn.op_str}")
        return self.rsp_offset() + mem.disp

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
        if op.type == x86.X86_OP_MEM:
            offset = self.stack_offset(op, insn)
            data = [self.stack_byte(offset + i) for i in range(op.size)]
            return z3.Concat(*reversed(data)) if len(data) > 1 else data[0]
        raise Unsupported(f"operand in {insn.mnemonic} {insn.op_str}")

    def write(self, op, insn, value):
        if op.type == x86.X86_OP_REG:
            self.write_reg(insn.reg_name(op.reg), value)
        elif op.type == x86.X86_OP_MEM:
            offset = self.stack_offset(op, insn)
            for i in range(op.size):
                self.stack[offset + i] = z3.simplify(z3.Extract(8 * i + 7, 8 * i, value))
        else:
            raise Unsupported(f"destination in {insn.mnemonic} {insn.op_str}")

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

    # Instructions.
    def step(self, insn):
        m, ops = insn.mnemonic, insn.operands
        width = lambda i: ops[i].size * 8
        if m in ("nop", "endbr64"):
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
        elif m in ("shl", "shr", "sar"):
            a = self.read(ops[0], insn, width(0))
            if len(ops) == 1:
                count = z3.BitVecVal(1, a.size())
            else:
                count = z3.ZeroExt(a.size() - 8, self.read(ops[1], insn, 8))  # cl or an imm8
            count = count & (63 if a.size() == 64 else 31)
            result = a << count if m == "shl" else z3.LShR(a, count) if m == "shr" else a >> count
            self.write(ops[0], insn, result)
            self.forget_flags()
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
        elif m == "push":
            value = self.read(ops[0], insn, 64)
            self.regs["rsp"] = z3.simplify(self.regs["rsp"] - 8)
            offset = self.rsp_offset()
            for i in range(8):
                self.stack[offset + i] = z3.simplify(z3.Extract(8 * i + 7, 8 * i, value))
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
        elif m in VECTOR:
            self.vector(m, ops, insn)
        elif m == "ret" and not ops:
            self.regs["rsp"] = z3.simplify(self.regs["rsp"] + 8)
            self.returned = True
        else:
            raise Unsupported(f"instruction {m} {insn.op_str}")


    def vector(self, m, ops, insn):
        """The SSE instructions: every operand a register, or an immediate count or selector."""
        for op in ops:
            if op.type == x86.X86_OP_MEM:
                raise Unsupported(f"memory operand in {m} {insn.op_str}")
        dst = ops[0]
        if m in ("movd", "movq"):
            # The low 32 or 64 bits of the source; an SSE destination gets zeros above them.
            w = 32 if m == "movd" else 64
            source = z3.Extract(w - 1, 0, self.read(ops[1], insn, ops[1].size * 8))
            if insn.reg_name(dst.reg) in XMM:
                source = z3.ZeroExt(128 - w, source)
            self.write(dst, insn, source)
            return
        a = self.read(dst, insn, dst.size * 8)
        b = self.read(ops[1], insn, ops[1].size * 8) if len(ops) > 1 else None
        imm = ops[-1].imm if ops[-1].type == x86.X86_OP_IMM else None
        if m in ("movdqa", "movaps"):
            result = b
        elif m in ("pxor", "xorps"):
            result = a ^ b
        elif m in ("pand", "andps"):
            result = a & b
        elif m in ("por", "orps"):
            result = a | b
        elif m in ("pandn", "andnps"):
            result = ~a & b
        elif m in ("pinsrd", "pinsrq"):
            w = 32 if m == "pinsrd" else 64
            parts = lanes(a, w)
            parts[imm % len(parts)] = z3.Extract(w - 1, 0, b)
            result = join(parts)
        elif m == "pshufd":
            parts = lanes(b, 32)
            result = join([parts[(imm >> (2 * i)) & 3] for i in range(4)])
        elif m in ("punpckldq", "punpckhdq", "punpcklqdq", "punpckhqdq"):
            w = 64 if m.endswith("qdq") else 32
            half = 0 if m[6] == "l" else 128 // w // 2
            x, y = lanes(a, w), lanes(b, w)
            result = join([v for i in range(128 // w // 2) for v in (x[half + i], y[half + i])])
        elif m in ("packssdw", "packuswb"):
            w = 32 if m == "packssdw" else 16
            result = join([saturate(v, w // 2, m == "packssdw") for v in lanes(a, w) + lanes(b, w)])
        elif m == "pmovzxwd":
            result = join([z3.ZeroExt(16, v) for v in lanes(b, 16)[:4]])
        elif m in SHIFTS:
            w, kind = SHIFTS[m]
            count = imm
            if count >= w:
                result = z3.BitVecVal(0, 128)
            else:
                result = join([v << count if kind == "l" else z3.LShR(v, count)
                               for v in lanes(a, w)])
        elif m in LANEWISE:
            w, f = LANEWISE[m]
            result = join([f(x, y) for x, y in zip(lanes(a, w), lanes(b, w))])
        elif m == "pmulld":
            result = join([self.multiply(x, y) for x, y in zip(lanes(a, 32), lanes(b, 32))])
        elif m == "pshufb":
            table = lanes(a, 8)
            picked = []
            for index in lanes(b, 8):
                value = table[15]
                for slot in reversed(range(15)):
                    value = z3.If(z3.Extract(3, 0, index) == slot, table[slot], value)
                picked.append(z3.If(z3.Extract(7, 7, index) == 1, z3.BitVecVal(0, 8), value))
            result = join(picked)
        elif m in ("pblendvb", "blendvps"):
            # The selector is xmm0: each byte, or each dword, by its top bit.
            w = 8 if m == "pblendvb" else 32
            selector = self.read_reg("xmm0")
            result = join([z3.If(z3.Extract(w - 1, w - 1, c) == 1, y, x) for x, y, c in
                           zip(lanes(a, w), lanes(b, w), lanes(selector, w))])
        elif m == "movmskpd":
            signs = [z3.Extract(63, 63, v) for v in lanes(b, 64)]
            self.write(dst, insn, z3.ZeroExt(dst.size * 8 - 2, join(signs)))
            return
        elif m == "ptest":
            self.flags = {"zf": a & b == 0, "cf": ~a & b == 0, "sf": z3.BoolVal(False),
                          "of": z3.BoolVal(False)}
            return
        else:
            raise Unsupported(f"instruction {m} {insn.op_str}")
        self.write(dst, insn, result)

    def multiply(self, x, y):
        """A product, imul's or a pmulld lane's. A 32-bit one by the inverse of 25 stays
        uninterpreted, as times_inverse_25, and its other factor is kept for the lemmas."""
        if x.size() == 32:
            for value, other in ((z3.simplify(y), x), (z3.simplify(x), y)):
                if z3.is_bv_value(value) and value.as_long() == INVERSE_25:
                    self.multiplied.append(z3.simplify(other))
                    return times_inverse_25(other)
        return x * y


SHIFTS = {"psllw": (16, "l"), "psrlw": (16, "r"), "pslld": (32, "l"), "psrld": (32, "r"),
          "psllq": (64, "l"), "psrlq": (64, "r")}
LANEWISE = {
    "paddb": (8, lambda x, y: x + y),
    "paddd": (32, lambda x, y: x + y),
    "psubusb": (8, lambda x, y: z3.If(z3.ULT(x, y), z3.BitVecVal(0, 8), x - y)),
    "pcmpeqb": (8, lambda x, y: mask(x == y, 8)),
    "pcmpeqw": (16, lambda x, y: mask(x == y, 16)),
    "pcmpeqd": (32, lambda x, y: mask(x == y, 32)),
    "pcmpeqq": (64, lambda x, y: mask(x == y, 64)),
    "pcmpgtd": (32, lambda x, y: mask(x > y, 32)),
    "pcmpgtq": (64, lambda x, y: mask(x > y, 64)),
}
VECTOR = {"movd", "movq", "movdqa", "movaps", "pxor", "xorps", "pand", "andps", "por", "orps",
          "pandn", "andnps", "pinsrd", "pinsrq", "pshufd", "punpckldq", "punpckhdq",
          "punpcklqdq", "punpckhqdq", "packssdw", "packuswb", "pmovzxwd", "pmulld", "pshufb",
          "ptest", "pblendvb", "blendvps", "movmskpd"} | set(SHIFTS) | set(LANEWISE)


def translate(path, name):
    """The machine after running the function from entry to ret, for every entry state."""
    address, code = function_bytes(path, name)
    disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64)
    disassembler.detail = True
    machine = Machine(name)
    decoded = count = 0
    for insn in disassembler.disasm(code, address):
        decoded += insn.size
        count += 1
        if machine.returned:
            raise Unsupported(f"code after ret at {insn.address:#x}")
        try:
            machine.step(insn)
        except Unsupported as e:
            raise Unsupported(f"{name}+{insn.address - address:#x}: {e}") from None
    if decoded != len(code):
        raise Unsupported(f"{name}: capstone decoded {decoded} of its {len(code)} bytes")
    if not machine.returned:
        raise Unsupported(f"{name} does not end in ret")
    return machine, count
