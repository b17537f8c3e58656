"""AArch64 machine code of one function, as bit-vector formulas of its inputs.

The artefact is the Linux shared library built for AArch64 (or a relocatable object, or an
archive of them): the function's bytes are read from the ELF file at the address its symbol
gives, disassembled with capstone and executed symbolically, one instruction after another. What
this trusts: capstone's decoding, and the semantics written below for each instruction form in
FORMS, which follow Arm's Architecture Reference Manual (a write to a W register clears the upper
half of its X register; a write to a scalar vector register, or to a vector with a 64-bit
arrangement, clears the rest of its 128 bits; register shift counts are taken modulo the width).
Advanced SIMD instructions work lane by lane, as the manual's pseudocode does (saturating narrows
and subtraction, the table lookup that gives 0 for an index past the table, across-lane minimum).
semantics.py runs every form of FORMS under qemu and compares each register, flag and byte of
memory with what is written here.

The inputs are every state the AAPCS64 convention lets a caller leave: each Date's 12 bytes in
two X registers, day and month in the first and the year in the low half of the second, whose
high half is anything; vintrel's flag byte in w6, with anything above it; every other register,
flag and vector register at anything. Memory is the stack alone, addressed from sp by constants,
and only below the entry sp and at or above the current one (artefact.Frame: AAPCS64 has no red
zone, and these functions take no stack arguments); at ret, which must go to the link register's
entry value, sp, the registers the caller keeps (x19 to x29, and the low halves of v8 to v15) and
every byte of the caller's frame that was stored to must hold their entry values. The code must
be straight-line and end in ret.
"""
import capstone
import z3
from capstone import arm64_const as arm

import artefact
from artefact import (Frame, Symbolic, Translation, Unsupported, date_of, execute, join, lanes,
                      mask, saturate, saturate_unsigned)

KEPT_X = [f"x{i}" for i in range(19, 30)]
KEPT_D = range(8, 16)
INTEGER_REGISTERS = 8  # x0 to x7 carry arguments

ARRANGEMENTS = {}  # capstone's vector arrangement: (name, lane width, lane count)
for _name, _shape in {"8B": (8, 8), "16B": (8, 16), "4H": (16, 4), "8H": (16, 8), "2S": (32, 2),
                      "4S": (32, 4), "1D": (64, 1), "2D": (64, 2), "1Q": (128, 1)}.items():
    if hasattr(arm, f"ARM64_VAS_{_name}"):
        ARRANGEMENTS[getattr(arm, f"ARM64_VAS_{_name}")] = (_name.lower(),) + _shape
ELEMENTS = {getattr(arm, f"ARM64_VESS_{n}"): (n.lower(), w)
            for n, w in (("B", 8), ("H", 16), ("S", 32), ("D", 64))}
SCALAR_VECTORS = {"b": 8, "h": 16, "s": 32, "d": 64, "q": 128}
SHIFT_NAMES = {arm.ARM64_SFT_LSL: "lsl", arm.ARM64_SFT_MSL: "msl", arm.ARM64_SFT_LSR: "lsr",
               arm.ARM64_SFT_ASR: "asr", arm.ARM64_SFT_ROR: "ror"}
EXTEND_NAMES = {arm.ARM64_EXT_UXTB: "uxtb", arm.ARM64_EXT_UXTH: "uxth",
                arm.ARM64_EXT_UXTW: "uxtw", arm.ARM64_EXT_UXTX: "uxtx",
                arm.ARM64_EXT_SXTB: "sxtb", arm.ARM64_EXT_SXTH: "sxth",
                arm.ARM64_EXT_SXTW: "sxtw", arm.ARM64_EXT_SXTX: "sxtx"}

CONDITIONS = {
    arm.ARM64_CC_EQ: lambda f: f["z"], arm.ARM64_CC_NE: lambda f: z3.Not(f["z"]),
    arm.ARM64_CC_HS: lambda f: f["c"], arm.ARM64_CC_LO: lambda f: z3.Not(f["c"]),
    arm.ARM64_CC_MI: lambda f: f["n"], arm.ARM64_CC_PL: lambda f: z3.Not(f["n"]),
    arm.ARM64_CC_VS: lambda f: f["v"], arm.ARM64_CC_VC: lambda f: z3.Not(f["v"]),
    arm.ARM64_CC_HI: lambda f: z3.And(f["c"], z3.Not(f["z"])),
    arm.ARM64_CC_LS: lambda f: z3.Or(z3.Not(f["c"]), f["z"]),
    arm.ARM64_CC_GE: lambda f: f["n"] == f["v"], arm.ARM64_CC_LT: lambda f: f["n"] != f["v"],
    arm.ARM64_CC_GT: lambda f: z3.And(z3.Not(f["z"]), f["n"] == f["v"]),
    arm.ARM64_CC_LE: lambda f: z3.Or(f["z"], f["n"] != f["v"]),
}


def signature(insn):
    """An instruction's form as FORMS writes it: its operands' kinds, comma-separated. x and w
    the general registers, sp and wsp the stack pointer, b h s d q the scalar vector registers,
    v.4s a vector of that arrangement, v.s[] one element, v a vector whose arrangement capstone
    leaves out; a register's shift or extension follows it (x+lsl, w+uxtw+lsl); i an immediate
    (i+lsl with its shift), m memory (m! with writeback before the access; an index after it is
    an immediate); cc last when the instruction has a condition."""
    kinds = []
    for op in insn.operands:
        if op.type == arm.ARM64_OP_REG:
            name = insn.reg_name(op.reg)
            if name in ("sp", "wsp"):
                kind = name
            elif name[0] in "xw":
                kind = name[0]
            elif name[0] == "v":
                kind = (f"v.{ELEMENTS[op.vess][0]}[]" if op.vector_index != -1 else
                        f"v.{ARRANGEMENTS[op.vas][0]}" if op.vas in ARRANGEMENTS else "v")
            else:
                kind = name[0]
            if op.ext:
                kind += "+" + EXTEND_NAMES[op.ext]
            if op.shift.type:
                kind += "+" + SHIFT_NAMES[op.shift.type]
        elif op.type == arm.ARM64_OP_IMM:
            kind = "i" + ("+" + SHIFT_NAMES[op.shift.type] if op.shift.type else "")
        elif op.type == arm.ARM64_OP_MEM:
            post = op is not insn.operands[-1] and insn.operands[-1].type == arm.ARM64_OP_IMM
            kind = "m+r" if op.mem.index else "m!" if insn.writeback and not post else "m"
        else:
            kind = f"?{op.type}"
        kinds.append(kind)
    if insn.cc not in (arm.ARM64_CC_INVALID, arm.ARM64_CC_AL):
        kinds.append("cc")
    return ",".join(kinds)


def _text(insn):
    return f"{insn.mnemonic} {insn.op_str}".strip()


class Machine(Symbolic):
    def __init__(self, name, frame):
        super().__init__(name)
        self.frame = frame
        self.x = {f"x{i}": z3.BitVec(f"{name}.x{i}", 64) for i in range(31)}
        self.x["sp"] = z3.BitVec(f"{name}.sp", 64)
        self.v = {f"v{i}": z3.BitVec(f"{name}.v{i}", 128) for i in range(32)}
        self.entry_x, self.entry_v = dict(self.x), dict(self.v)
        self.flags = {f: z3.Bool(f"{name}.{f}.entry") for f in "nzcv"}
        self.entry_flags = dict(self.flags)
        self.stack = {}  # byte offset from sp at entry -> 8-bit value now
        self.returned_to = None

    # Registers.
    def get(self, name):
        """A register by capstone's name, at its own width."""
        if name in ("xzr", "wzr"):
            return z3.BitVecVal(0, 64 if name == "xzr" else 32)
        if name in ("sp", "wsp"):
            return self.x["sp"] if name == "sp" else z3.Extract(31, 0, self.x["sp"])
        if name[0] == "x":
            return self.x[name]
        if name[0] == "w":
            return z3.Extract(31, 0, self.x["x" + name[1:]])
        if name[0] == "v":
            return self.v[name]
        if name[0] in SCALAR_VECTORS:
            width = SCALAR_VECTORS[name[0]]
            value = self.v["v" + name[1:]]
            return value if width == 128 else z3.Extract(width - 1, 0, value)
        raise Unsupported(f"register {name}")

    def put(self, name, value):
        value = z3.simplify(value)
        if name in ("xzr", "wzr"):
            return
        if name == "sp":
            self.x["sp"] = value
        elif name == "wsp":
            self.x["sp"] = z3.ZeroExt(32, value)
        elif name[0] == "x":
            self.x[name] = value
        elif name[0] == "w":
            self.x["x" + name[1:]] = z3.ZeroExt(32, value)
        elif name[0] == "v" or name[0] in SCALAR_VECTORS:
            self.v["v" + name[1:]] = z3.ZeroExt(128 - value.size(), value) if value.size() < 128 else value
        else:
            raise Unsupported(f"register {name}")

    # Operands.
    def width(self, insn, op):
        name = insn.reg_name(op.reg)
        if name in ("sp", "xzr") or name[0] == "x":
            return 64
        if name in ("wsp", "wzr") or name[0] == "w":
            return 32
        raise Unsupported(f"a general register expected, not {name}")

    def value(self, insn, op, width):
        """A scalar operand at the given width, its shift or extension applied."""
        if op.type == arm.ARM64_OP_IMM:
            v = op.imm & ((1 << 64) - 1)
            if op.shift.type == arm.ARM64_SFT_LSL:
                v <<= op.shift.value
            return z3.BitVecVal(v & ((1 << width) - 1), width)
        if op.type != arm.ARM64_OP_REG:
            raise Unsupported(f"operand in {insn.mnemonic} {insn.op_str}")
        v = self.get(insn.reg_name(op.reg))
        if op.ext:
            source = {arm.ARM64_EXT_UXTB: 8, arm.ARM64_EXT_UXTH: 16, arm.ARM64_EXT_UXTW: 32,
                      arm.ARM64_EXT_UXTX: 64, arm.ARM64_EXT_SXTB: 8, arm.ARM64_EXT_SXTH: 16,
                      arm.ARM64_EXT_SXTW: 32, arm.ARM64_EXT_SXTX: 64}[op.ext]
            signed = op.ext >= arm.ARM64_EXT_SXTB
            part = z3.Extract(source - 1, 0, v) if source < v.size() else v
            v = (z3.SignExt if signed else z3.ZeroExt)(width - source, part) if source < width \
                else z3.Extract(width - 1, 0, part)
        elif v.size() != width:
            v = z3.ZeroExt(width - v.size(), v) if v.size() < width else z3.Extract(width - 1, 0, v)
        amount = op.shift.value
        kind = op.shift.type
        if kind == arm.ARM64_SFT_LSL:
            v = v << amount
        elif kind == arm.ARM64_SFT_LSR:
            v = z3.LShR(v, amount)
        elif kind == arm.ARM64_SFT_ASR:
            v = v >> amount
        elif kind == arm.ARM64_SFT_ROR:
            v = z3.RotateRight(v, amount)
        elif kind:
            raise Unsupported(f"shift in {insn.mnemonic} {insn.op_str}")
        return v

    def vector(self, insn, op):
        """A vector operand's lanes, as its arrangement or element says."""
        name = insn.reg_name(op.reg)
        if op.vector_index != -1:
            width = ELEMENTS[op.vess][1]
            return [lanes(self.get(name), width)[op.vector_index]]
        if op.vas in ARRANGEMENTS:
            _, width, count = ARRANGEMENTS[op.vas]
            return lanes(self.get(name), width)[:count]
        if name[0] in SCALAR_VECTORS:
            return [self.get(name)]
        raise Unsupported(f"a vector operand without arrangement in {insn.mnemonic} {insn.op_str}")

    def put_vector(self, insn, op, parts):
        """Writes lanes to a vector register: a 64-bit arrangement clears the upper half."""
        self.put(insn.reg_name(op.reg), join(parts))

    # Memory: the stack alone.
    def sp_offset(self):
        delta = z3.simplify(self.x["sp"] - self.entry_x["sp"])
        if not z3.is_bv_value(delta):
            raise Unsupported("sp moved by a value that is not a constant")
        return delta.as_signed_long()

    def stack_offset(self, insn, op):
        mem = op.mem
        if mem.index != 0:
            raise Unsupported(f"an indexed address in {insn.mnemonic} {insn.op_str}")
        base = insn.reg_name(mem.base)
        delta = z3.simplify(self.get("sp" if base == "sp" else base) - self.entry_x["sp"])
        if not z3.is_bv_value(delta):
            raise Unsupported(f"memory other than the stack in {insn.mnemonic} {insn.op_str}")
        return delta.as_signed_long() + mem.disp

    def load(self, offset, size):
        self.frame.check(offset, size, self.sp_offset())
        data = [self.stack.get(offset + i, self.entry_byte(offset + i)) for i in range(size)]
        return z3.Concat(*reversed(data)) if size > 1 else data[0]

    def store(self, offset, value):
        self.frame.check(offset, value.size() // 8, self.sp_offset())
        for i in range(value.size() // 8):
            self.stack[offset + i] = z3.simplify(z3.Extract(8 * i + 7, 8 * i, value))

    # Flags.
    def arithmetic_flags(self, a, b, result, subtract):
        w = a.size()
        sign = lambda v: z3.Extract(w - 1, w - 1, v) == 1
        if subtract:
            carry = z3.UGE(a, b)
            overflow = z3.And(sign(a) != sign(b), sign(result) != sign(a))
        else:
            carry = z3.Extract(w, w, z3.ZeroExt(1, a) + z3.ZeroExt(1, b)) == 1
            overflow = z3.And(sign(a) == sign(b), sign(result) != sign(a))
        self.flags = {"n": sign(result), "z": result == 0, "c": carry, "v": overflow}

    def logic_flags(self, result):
        w = result.size()
        self.flags = {"n": z3.Extract(w - 1, w - 1, result) == 1, "z": result == 0,
                      "c": z3.BoolVal(False), "v": z3.BoolVal(False)}

    def step(self, insn):
        forms = FORMS.get(insn.mnemonic)
        if forms is None:
            raise Unsupported(f"instruction {_text(insn)}: not one this translator reads")
        form = signature(insn)
        if form not in forms:
            raise Unsupported(f"instruction {_text(insn)}: its form {form} is not one this "
                              "translator reads")
        forms[form][0](self, insn, insn.operands)


# The scalar instructions, each a function of (machine, insn, operands).
def _nothing(mc, insn, ops):
    pass


def _ret(mc, insn, ops):
    mc.returned_to = mc.x["x30"]


def _arith(subtract, flags):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        a, b = mc.value(insn, ops[1], w), mc.value(insn, ops[2], w)
        result = a - b if subtract else a + b
        if flags:
            mc.arithmetic_flags(a, b, result, subtract)
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _compare(subtract):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        a, b = mc.value(insn, ops[0], w), mc.value(insn, ops[1], w)
        mc.arithmetic_flags(a, b, a - b if subtract else a + b, subtract)
    return run


def _conditional_compare(subtract):
    """ccmp and ccmn: when the condition holds, the flags of comparing the register with the
    second operand (ccmp) or its negation (ccmn); otherwise the flags the immediate names."""
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        a, b = mc.value(insn, ops[0], w), mc.value(insn, ops[1], w)
        holds = CONDITIONS[insn.cc](mc.flags)
        given = ops[2].imm
        mc.arithmetic_flags(a, b, a - b if subtract else a + b, subtract)
        named = {"n": given & 8, "z": given & 4, "c": given & 2, "v": given & 1}
        mc.flags = {f: z3.If(holds, mc.flags[f], z3.BoolVal(bool(named[f]))) for f in "nzcv"}
    return run


def _logic(operation, flags=False):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        result = operation(mc.value(insn, ops[1], w), mc.value(insn, ops[2], w))
        if flags:
            mc.logic_flags(result)
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _tst(mc, insn, ops):
    w = mc.width(insn, ops[0])
    mc.logic_flags(mc.value(insn, ops[0], w) & mc.value(insn, ops[1], w))


def _neg(flags):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        zero, b = z3.BitVecVal(0, w), mc.value(insn, ops[1], w)
        if flags:
            mc.arithmetic_flags(zero, b, zero - b, True)
        mc.put(insn.reg_name(ops[0].reg), zero - b)
    return run


def _mvn(mc, insn, ops):
    mc.put(insn.reg_name(ops[0].reg), ~mc.value(insn, ops[1], mc.width(insn, ops[0])))


def _mov(mc, insn, ops):
    w = mc.width(insn, ops[0])
    mc.put(insn.reg_name(ops[0].reg), mc.value(insn, ops[1], w))


def _movz(invert):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        v = mc.value(insn, ops[1], w)
        mc.put(insn.reg_name(ops[0].reg), ~v if invert else v)
    return run


def _movk(mc, insn, ops):
    w = mc.width(insn, ops[0])
    shift = ops[1].shift.value if ops[1].shift.type == arm.ARM64_SFT_LSL else 0
    old = mc.get(insn.reg_name(ops[0].reg))
    keep = ~z3.BitVecVal(0xFFFF << shift, w)
    mc.put(insn.reg_name(ops[0].reg), (old & keep) | z3.BitVecVal((ops[1].imm & 0xFFFF) << shift, w))


def _multiply(kind):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        if kind in ("smull", "umull", "smaddl", "umaddl"):
            extend = z3.SignExt if kind[0] == "s" else z3.ZeroExt
            a = extend(32, mc.get(insn.reg_name(ops[1].reg)))
            b = extend(32, mc.get(insn.reg_name(ops[2].reg)))
            product = mc.multiply(a, b)
            if kind.endswith("addl"):
                product = product + mc.value(insn, ops[3], 64)
        elif kind in ("smulh", "umulh"):
            extend = z3.SignExt if kind[0] == "s" else z3.ZeroExt
            full = extend(64, mc.value(insn, ops[1], 64)) * extend(64, mc.value(insn, ops[2], 64))
            product = z3.Extract(127, 64, full)
        else:
            product = mc.multiply(mc.value(insn, ops[1], w), mc.value(insn, ops[2], w))
            if kind == "madd":
                product = mc.value(insn, ops[3], w) + product
            elif kind == "msub":
                product = mc.value(insn, ops[3], w) - product
            elif kind == "mneg":
                product = -product
        mc.put(insn.reg_name(ops[0].reg), product)
    return run


def _shift(kind):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        a = mc.value(insn, ops[1], w)
        count = mc.value(insn, ops[2], w) & (w - 1)
        result = {"lsl": lambda: a << count, "lsr": lambda: z3.LShR(a, count),
                  "asr": lambda: a >> count, "ror": lambda: z3.RotateRight(a, count)}[kind]()
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _extr(mc, insn, ops):
    w = mc.width(insn, ops[0])
    both = z3.Concat(mc.value(insn, ops[1], w), mc.value(insn, ops[2], w))
    lsb = ops[3].imm
    mc.put(insn.reg_name(ops[0].reg), z3.Extract(lsb + w - 1, lsb, both))


def _extend(bits, signed):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        part = z3.Extract(bits - 1, 0, mc.get(insn.reg_name(ops[1].reg)))
        mc.put(insn.reg_name(ops[0].reg), (z3.SignExt if signed else z3.ZeroExt)(w - bits, part))
    return run


def _bitfield(kind):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        source = mc.value(insn, ops[1], w)
        lsb, width = ops[2].imm, ops[3].imm
        dst = insn.reg_name(ops[0].reg)
        if kind in ("ubfx", "sbfx", "bfxil"):
            field = z3.Extract(lsb + width - 1, lsb, source)
            if kind == "bfxil":
                old = mc.get(dst)
                parts = [field] + ([z3.Extract(w - 1, width, old)] if width < w else [])
                mc.put(dst, z3.Concat(*reversed(parts)) if len(parts) > 1 else field)
            else:
                extend = z3.SignExt if kind == "sbfx" else z3.ZeroExt
                mc.put(dst, extend(w - width, field) if width < w else field)
        else:  # bfi, ubfiz, sbfiz: the low bits of the source at lsb
            field = z3.Extract(width - 1, 0, source)
            if kind == "bfi":
                old = mc.get(dst)
                keep = ~z3.BitVecVal(((1 << width) - 1) << lsb, w)
                mc.put(dst, (old & keep) | (z3.ZeroExt(w - width, field) << lsb))
            else:
                extend = z3.SignExt if kind == "sbfiz" else z3.ZeroExt
                mc.put(dst, (extend(w - width, field) if width < w else field) << lsb)
    return run


def _select(kind):
    def run(mc, insn, ops):
        w = mc.width(insn, ops[0])
        condition = CONDITIONS[insn.cc](mc.flags)
        if kind in ("cset", "csetm"):
            yes = z3.BitVecVal(1 if kind == "cset" else -1, w)
            result = z3.If(condition, yes, z3.BitVecVal(0, w))
        elif kind in ("cinc", "cinv", "cneg"):
            a = mc.value(insn, ops[1], w)
            changed = {"cinc": a + 1, "cinv": ~a, "cneg": -a}[kind]
            result = z3.If(condition, changed, a)
        else:
            a, b = mc.value(insn, ops[1], w), mc.value(insn, ops[2], w)
            otherwise = {"csel": b, "csinc": b + 1, "csinv": ~b, "csneg": -b}[kind]
            result = z3.If(condition, a, otherwise)
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _memory(load, size=None, signed=False, pair=False):
    """Loads and stores of general and vector registers, one or a pair, at an offset, with
    writeback before (pre-index) or after (post-index) the access."""
    def run(mc, insn, ops):
        registers = ops[:2] if pair else ops[:1]
        memory = ops[2] if pair else ops[1]
        offset = mc.stack_offset(insn, memory)
        post = len(ops) > (3 if pair else 2) and ops[-1].type == arm.ARM64_OP_IMM
        at = offset - memory.mem.disp if post else offset
        base = insn.reg_name(memory.mem.base)
        if insn.writeback and not post:
            # Pre-index: the access and the new base are one; the access lies at the new sp.
            mc.put(base, mc.get(base) + memory.mem.disp)
        for k, op in enumerate(registers):
            name = insn.reg_name(op.reg)
            width = size or (64 if name[0] == "x" or name == "xzr" else 32 if name[0] == "w"
                             else SCALAR_VECTORS.get(name[0], 0))
            if not width:
                raise Unsupported(f"register {name} in {insn.mnemonic}")
            place = at + k * width // 8
            if load:
                value = mc.load(place, width // 8)
                target = mc.width(insn, op) if name[0] in "wx" else width
                if value.size() < target:
                    value = (z3.SignExt if signed else z3.ZeroExt)(target - value.size(), value)
                mc.put(name, value)
            else:
                mc.store(place, z3.Extract(width - 1, 0, mc.get(name)))
        if insn.writeback and post:
            mc.put(base, mc.get(base) + ops[-1].imm)
    return run


def _lane_memory(load, replicate=False):
    """ld1 and st1 of one element (ld1 {v0.s}[1], [sp]), and ld1r, which loads one element into
    every lane; with post-index writeback of the element's size."""
    def run(mc, insn, ops):
        op, memory = ops[0], ops[1]
        offset = mc.stack_offset(insn, memory)
        name = insn.reg_name(op.reg)
        if replicate:
            _, width, count = ARRANGEMENTS[op.vas]
            mc.put_vector(insn, op, [mc.load(offset, width // 8)] * count)
        else:
            width = ELEMENTS[op.vess][1]
            parts = lanes(mc.get(name), width)
            if load:
                parts[op.vector_index] = mc.load(offset, width // 8)
                mc.put(name, join(parts))
            else:
                mc.store(offset, parts[op.vector_index])
        if insn.writeback:
            base = insn.reg_name(memory.mem.base)
            mc.put(base, mc.get(base) + ops[-1].imm)
    return run


def _fmov(mc, insn, ops):
    mc.put(insn.reg_name(ops[0].reg), mc.get(insn.reg_name(ops[1].reg)))


# The vector instructions.
def _lanewise(operation):
    def run(mc, insn, ops):
        a, b = mc.vector(insn, ops[1]), mc.vector(insn, ops[2])
        if len(b) == 1 and len(a) > 1:  # by element
            b = b * len(a)
        mc.put_vector(insn, ops[0], [operation(mc, x, y) for x, y in zip(a, b)])
    return run


def _compare_lanes(test):
    def run(mc, insn, ops):
        a = mc.vector(insn, ops[1])
        if ops[2].type == arm.ARM64_OP_IMM:
            b = [z3.BitVecVal(ops[2].imm, x.size()) for x in a]
        else:
            b = mc.vector(insn, ops[2])
        mc.put_vector(insn, ops[0], [mask(test(x, y), x.size()) for x, y in zip(a, b)])
    return run


def _vector_copy(mc, insn, ops):
    """mov between vector registers, which capstone prints without an arrangement: the
    encoding's Q bit (bit 30) says whether all 128 bits are copied or the low 64, the rest
    cleared."""
    whole = (int.from_bytes(insn.bytes, "little") >> 30) & 1
    value = mc.get(insn.reg_name(ops[1].reg))
    mc.put(insn.reg_name(ops[0].reg), value if whole else z3.Extract(63, 0, value))


def _vector_not(mc, insn, ops):
    """mvn (not) of a vector, which capstone prints without an arrangement: as _vector_copy."""
    whole = (int.from_bytes(insn.bytes, "little") >> 30) & 1
    value = ~mc.get(insn.reg_name(ops[1].reg))
    mc.put(insn.reg_name(ops[0].reg), value if whole else z3.Extract(63, 0, value))


def _element_to_scalar(mc, insn, ops):
    mc.put(insn.reg_name(ops[0].reg), mc.vector(insn, ops[1])[0])


def _ins(mc, insn, ops):
    dst, src = ops[0], ops[1]
    width = ELEMENTS[dst.vess][1]
    parts = lanes(mc.get(insn.reg_name(dst.reg)), width)
    if src.vector_index != -1:
        value = mc.vector(insn, src)[0]
    else:
        value = z3.Extract(width - 1, 0, mc.get(insn.reg_name(src.reg)))
    parts[dst.vector_index] = value
    mc.put(insn.reg_name(dst.reg), join(parts))


def _umov(mc, insn, ops):
    value = mc.vector(insn, ops[1])[0]
    w = mc.width(insn, ops[0])
    mc.put(insn.reg_name(ops[0].reg), z3.ZeroExt(w - value.size(), value) if value.size() < w else value)


def _dup(mc, insn, ops):
    dst = ops[0]
    if ops[1].vector_index != -1:
        value = mc.vector(insn, ops[1])[0]
    else:
        value = mc.get(insn.reg_name(ops[1].reg))
    _, width, count = ARRANGEMENTS[dst.vas]
    mc.put_vector(insn, dst, [z3.Extract(width - 1, 0, value)] * count)


def _immediate(invert):
    def run(mc, insn, ops):
        if ops[0].vas in ARRANGEMENTS:
            _, width, count = ARRANGEMENTS[ops[0].vas]
        else:  # movi d0, #...: one 64-bit lane
            width, count = 64, 1
        value = ops[1].imm
        if ops[1].shift.type == arm.ARM64_SFT_LSL:
            value <<= ops[1].shift.value
        elif ops[1].shift.type == arm.ARM64_SFT_MSL:
            value = (value << ops[1].shift.value) | ((1 << ops[1].shift.value) - 1)
        lane = z3.BitVecVal(value & ((1 << width) - 1), width)
        mc.put_vector(insn, ops[0], [~lane if invert else lane] * count)
    return run


def _shift_lanes(kind):
    def run(mc, insn, ops):
        a, n = mc.vector(insn, ops[1]), ops[2].imm
        w = a[0].size()
        if kind == "shl":
            result = [x << n for x in a]
        elif kind == "ushr":
            result = [z3.LShR(x, n) if n < w else z3.BitVecVal(0, w) for x in a]
        else:
            result = [x >> min(n, w - 1) for x in a]
        mc.put_vector(insn, ops[0], result)
    return run


def _long(signed):
    """ushll/sshll (uxtl/sxtl: a shift of 0): widen the low or high half's lanes."""
    def run(mc, insn, ops):
        _, width, count = ARRANGEMENTS[ops[0].vas]
        source = mc.vector(insn, ops[1])
        high = insn.mnemonic.endswith("2")
        part = source[count:] if high else source[:count]
        n = ops[2].imm if len(ops) > 2 else 0
        extend = z3.SignExt if signed else z3.ZeroExt
        mc.put_vector(insn, ops[0], [extend(width - x.size(), x) << n for x in part])
    return run


def _narrow(kind):
    """xtn, sqxtn, sqxtun, uqxtn, and their 2 forms, which fill the upper half and keep the
    lower."""
    def run(mc, insn, ops):
        source = mc.vector(insn, ops[1])
        width = source[0].size() // 2
        if kind == "xtn":
            narrowed = [z3.Extract(width - 1, 0, x) for x in source]
        elif kind == "sqxtn":
            narrowed = [saturate(x, width, True) for x in source]
        elif kind == "sqxtun":
            narrowed = [saturate(x, width, False) for x in source]
        else:
            narrowed = [saturate_unsigned(x, width) for x in source]
        if insn.mnemonic.endswith("2"):
            lower = lanes(mc.get(insn.reg_name(ops[0].reg)), width)[:len(narrowed)]
            narrowed = lower + narrowed
        mc.put_vector(insn, ops[0], narrowed)
    return run


def _select_bits(kind):
    def run(mc, insn, ops):
        d = mc.get(insn.reg_name(ops[0].reg))
        n, m = mc.get(insn.reg_name(ops[1].reg)), mc.get(insn.reg_name(ops[2].reg))
        _, width, count = ARRANGEMENTS[ops[0].vas]
        bits = width * count
        d, n, m = (z3.Extract(bits - 1, 0, v) for v in (d, n, m))
        result = {"bsl": (n & d) | (m & ~d), "bit": (n & m) | (d & ~m),
                  "bif": (d & m) | (n & ~m)}[kind]
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _permute(kind):
    def run(mc, insn, ops):
        a, b = mc.vector(insn, ops[1]), mc.vector(insn, ops[2])
        n = len(a)
        if kind in ("zip1", "zip2"):
            half = 0 if kind == "zip1" else n // 2
            result = [v for i in range(n // 2) for v in (a[half + i], b[half + i])]
        elif kind in ("uzp1", "uzp2"):
            first = 0 if kind == "uzp1" else 1
            result = (a + b)[first::2]
        else:
            first = 0 if kind == "trn1" else 1
            result = [v for i in range(n // 2) for v in (a[2 * i + first], b[2 * i + first])]
        mc.put_vector(insn, ops[0], result)
    return run


def _ext(mc, insn, ops):
    a, b = mc.vector(insn, ops[1]), mc.vector(insn, ops[2])
    n = ops[3].imm
    mc.put_vector(insn, ops[0], (a + b)[n:n + len(a)])


def _tbl(mc, insn, ops):
    table = lanes(mc.get(insn.reg_name(ops[1].reg)), 8)
    picked = []
    for index in mc.vector(insn, ops[2]):
        value = z3.BitVecVal(0, 8)  # past the table
        for slot in reversed(range(16)):
            value = z3.If(index == slot, table[slot], value)
        picked.append(value)
    mc.put_vector(insn, ops[0], picked)


def _across(kind):
    def run(mc, insn, ops):
        values = mc.vector(insn, ops[1])
        result = values[0]
        pick = {"uminv": z3.ULT, "umaxv": z3.UGT, "sminv": lambda a, b: a < b,
                "smaxv": lambda a, b: a > b}.get(kind)
        for v in values[1:]:
            result = result + v if kind == "addv" else z3.If(pick(v, result), v, result)
        mc.put(insn.reg_name(ops[0].reg), result)
    return run


def _neg_lanes(mc, insn, ops):
    mc.put_vector(insn, ops[0], [-x for x in mc.vector(insn, ops[1])])


def _saturating(kind):
    def f(mc, x, y):
        w = x.size()
        if kind == "uqsub":
            return z3.If(z3.ULT(x, y), z3.BitVecVal(0, w), x - y)
        if kind == "uqadd":
            return saturate_unsigned(z3.ZeroExt(1, x) + z3.ZeroExt(1, y), w)
        total = (z3.SignExt(1, x) + z3.SignExt(1, y) if kind == "sqadd"
                 else z3.SignExt(1, x) - z3.SignExt(1, y))
        return saturate(total, w, True)
    return f


# FORMS: each mnemonic capstone prints, and for each form it is read in (its signature) the
# semantics above and a template from which semantics.py writes instances of it. In templates,
# <x> and <w> stand for a general register, <v.4s> for a vector register of that arrangement,
# <v.s> for one with an element size (an element is <v.s>[<lane.s>]), <s> and the like for a
# scalar vector register, <sp> for the stack pointer, <cc> for a condition, and the others for
# immediates and addresses, each kind named by semantics.py's TEMPLATE_FIELDS. An instruction of
# any other mnemonic or form is refused.
FORMS = {}


def _add(names, forms):
    """forms: (signature, semantics, template) triples; {m} in a template is the mnemonic. A
    signature may have several templates (mov v, v: 8 or 16 bytes), all of one semantics."""
    for name in names.split():
        table = FORMS.setdefault(name, {})
        for form, handler, template in forms:
            known, templates = table.setdefault(form, (handler, []))
            assert known is handler, (name, form)
            templates.append(template.replace("{m}", name))


def _widths(pattern, *templates):
    """The x and w versions of signatures and templates written for x (X for the register
    width's immediates)."""
    out = []
    for r, n in (("x", "64"), ("w", "32")):
        out.append((pattern.replace("x", r), templates[0],
                    templates[1].replace("<x>", f"<{r}>").replace("X", n)))
    return out


def _general(handler, *shapes):
    """For each shape (signature for the x width, template for it): both widths."""
    forms = []
    for signature_x, template in shapes:
        forms += _widths(signature_x, handler, template)
    return forms


ARITH_SHAPES = [("x,x,x", "{m} <x>, <x>, <x>"),
                ("x,x,x+lsl", "{m} <x>, <x>, <x>, lsl #<shiftX>"),
                ("x,x,x+lsr", "{m} <x>, <x>, <x>, lsr #<shiftX>"),
                ("x,x,x+asr", "{m} <x>, <x>, <x>, asr #<shiftX>"), ("x,x,i", "{m} <x>, <x>, #<u12>"),
                ("x,x,i+lsl", "{m} <x>, <x>, #<u12>, lsl #12")]
EXTENDED = ["uxtb", "uxth", "uxtw", "sxtb", "sxth", "sxtw"]
for _m, _sub, _flags in (("add", False, False), ("sub", True, False), ("adds", False, True),
                         ("subs", True, True)):
    _forms = _general(_arith(_sub, _flags), *ARITH_SHAPES)
    for _e in EXTENDED:
        _forms += [(f"x,x,w+{_e}", _arith(_sub, _flags), f"{{m}} <x>, <x>, <w>, {_e}"),
                   (f"x,x,w+{_e}+lsl", _arith(_sub, _flags), f"{{m}} <x>, <x>, <w>, {_e} #<u1_4>"),
                   (f"w,w,w+{_e}", _arith(_sub, _flags), f"{{m}} <w>, <w>, <w>, {_e}")]
    _forms += [("x,sp,i", _arith(_sub, _flags), "{m} <x>, sp, #<u12>")]
    if not _flags:
        _forms += [("sp,sp,i", _arith(_sub, _flags), "{m} sp, sp, #<u12_16>"),
                   ("sp,x,i", _arith(_sub, _flags), "{m} sp, <x>, #<u12_16>")]
    _add(_m, _forms)
for _m, _sub in (("cmp", True), ("cmn", False)):
    _forms = _general(_compare(_sub), ("x,x", "{m} <x>, <x>"), ("x,i", "{m} <x>, #<u12>"),
                      ("x,x+lsl", "{m} <x>, <x>, lsl #<shiftX>"),
                      ("x,x+asr", "{m} <x>, <x>, asr #<shiftX>"),
                      ("x,x+lsr", "{m} <x>, <x>, lsr #<shiftX>"),
                      ("x,i+lsl", "{m} <x>, #<u12>, lsl #12"))
    _forms += [(f"x,w+{_e}", _compare(_sub), f"{{m}} <x>, <w>, {_e}") for _e in EXTENDED]
    _add(_m, _forms)
for _m, _sub in (("ccmp", True), ("ccmn", False)):
    _add(_m, _general(_conditional_compare(_sub), ("x,x,i,cc", "{m} <x>, <x>, #<nzcv>, <cc>"),
                      ("x,i,i,cc", "{m} <x>, #<u5>, #<nzcv>, <cc>")))
LOGIC_SHAPES = [("x,x,x", "{m} <x>, <x>, <x>")] + [
    (f"x,x,x+{_s}", f"{{m}} <x>, <x>, <x>, {_s} #<shiftX>") for _s in ("lsl", "lsr", "asr", "ror")]
for _m, _f, _flags, _immediate_form in (
        ("and", lambda a, b: a & b, False, True), ("ands", lambda a, b: a & b, True, True),
        ("orr", lambda a, b: a | b, False, True), ("eor", lambda a, b: a ^ b, False, True),
        ("bic", lambda a, b: a & ~b, False, False), ("bics", lambda a, b: a & ~b, True, False),
        ("orn", lambda a, b: a | ~b, False, False), ("eon", lambda a, b: a ^ ~b, False, False)):
    _add(_m, _general(_logic(_f, _flags), *LOGIC_SHAPES,
                      *([("x,x,i", "{m} <x>, <x>, #<bmX>")] if _immediate_form else [])))
_add("tst", _general(_tst, ("x,x", "{m} <x>, <x>"), ("x,i", "{m} <x>, #<bmX>"),
                     *[(f"x,x+{_s}", f"{{m}} <x>, <x>, {_s} #<shiftX>")
                       for _s in ("lsl", "lsr", "asr", "ror")]))
for _m, _flags in (("neg", False), ("negs", True)):
    _add(_m, _general(_neg(_flags), ("x,x", "{m} <x>, <x>"),
                      *[(f"x,x+{_s}", f"{{m}} <x>, <x>, {_s} #<shiftX>")
                        for _s in ("lsl", "lsr", "asr")]))
_add("mvn", _general(_mvn, ("x,x", "{m} <x>, <x>"),
                     *[(f"x,x+{_s}", f"{{m}} <x>, <x>, {_s} #<shiftX>")
                       for _s in ("lsl", "lsr", "asr", "ror")]))
_add("mov", _general(_mov, ("x,x", "{m} <x>, <x>")) + [
    ("sp,x", _mov, "{m} sp, <x>"), ("x,sp", _mov, "{m} <x>, sp"),
    ("v,v", _vector_copy, "{m} <v.16b>, <v.16b>"), ("v,v", _vector_copy, "{m} <v.8b>, <v.8b>"),
    ("x,v.d[]", _umov, "{m} <x>, <v.d>[<lane.d>]"), ("w,v.s[]", _umov, "{m} <w>, <v.s>[<lane.s>]"),
    ("s,v.s[]", _element_to_scalar, "{m} <s>, <v.s>[<lane.s>]"),
    ("d,v.d[]", _element_to_scalar, "{m} <d>, <v.d>[<lane.d>]"),
    ("h,v.h[]", _element_to_scalar, "{m} <h>, <v.h>[<lane.h>]"),
    ("b,v.b[]", _element_to_scalar, "{m} <b>, <v.b>[<lane.b>]")])
_add("movz", _general(_movz(False), ("x,i", "{m} <x>, #<u16>"),
                      ("x,i+lsl", "{m} <x>, #<u16>, lsl #<hwX>")))
_add("movn", _general(_movz(True), ("x,i", "{m} <x>, #<u16>"),
                      ("x,i+lsl", "{m} <x>, #<u16>, lsl #<hwX>")))
_add("movk", _general(_movk, ("x,i", "{m} <x>, #<u16>"),
                      ("x,i+lsl", "{m} <x>, #<u16>, lsl #<hwX>")))
for _m in ("mul", "mneg"):
    _add(_m, _general(_multiply(_m), ("x,x,x", "{m} <x>, <x>, <x>")))
for _m in ("madd", "msub"):
    _add(_m, _general(_multiply(_m), ("x,x,x,x", "{m} <x>, <x>, <x>, <x>")))
for _m in ("smull", "umull"):
    _add(_m, [("x,w,w", _multiply(_m), "{m} <x>, <w>, <w>")])
for _m in ("smaddl", "umaddl"):
    _add(_m, [("x,w,w,x", _multiply(_m), "{m} <x>, <w>, <w>, <x>")])
for _m in ("smulh", "umulh"):
    _add(_m, [("x,x,x", _multiply(_m), "{m} <x>, <x>, <x>")])
for _m in ("lsl", "lsr", "asr", "ror"):  # lsl #0 is printed as lsr #0
    _add(_m, _general(_shift(_m), ("x,x,x", "{m} <x>, <x>, <x>"),
                      ("x,x,i", f"{{m}} <x>, <x>, #<{'shift' if _m == 'lsl' else 'sh'}X>")))
_add("extr", _general(_extr, ("x,x,x,i", "{m} <x>, <x>, <x>, #<shX>")))
for _m, _bits, _signed in (("sxtb", 8, True), ("sxth", 16, True), ("uxtb", 8, False),
                           ("uxth", 16, False)):
    _add(_m, [("x,w", _extend(_bits, _signed), "{m} <x>, <w>"),
              ("w,w", _extend(_bits, _signed), "{m} <w>, <w>")] if _signed else
         [("w,w", _extend(_bits, _signed), "{m} <w>, <w>")])
_add("sxtw", [("x,w", _extend(32, True), "{m} <x>, <w>")])
for _m in ("ubfx", "sbfx", "bfxil", "bfi", "ubfiz", "sbfiz"):
    _add(_m, _general(_bitfield(_m), ("x,x,i,i", "{m} <x>, <x>, #<bfX>")))
for _m in ("csel", "csinc", "csinv", "csneg"):
    _add(_m, _general(_select(_m), ("x,x,x,cc", "{m} <x>, <x>, <x>, <cc>")))
for _m in ("cset", "csetm"):
    _add(_m, _general(_select(_m), ("x,cc", "{m} <x>, <cc>")))
for _m in ("cinc", "cinv", "cneg"):
    _add(_m, _general(_select(_m), ("x,x,cc", "{m} <x>, <x>, <cc>")))


def _memory_forms(registers, scaled, unscaled):
    """Loads or stores of each (signature kind, template register, size): at a scaled offset,
    before or after writeback; or at an unscaled one (ldur and the like)."""
    forms = []
    for kind, register, size in registers:
        if scaled:
            forms += [(f"{kind},m", f"{{m}} {register}, <mem.u{size}>"),
                      (f"{kind},m!", f"{{m}} {register}, <pre{size}>"),
                      (f"{kind},m,i", f"{{m}} {register}, <post{size}>")]
        if unscaled:
            forms.append((f"{kind},m", f"{{m}} {register}, <mem.s{size}>"))
    return forms


GENERAL = [("x", "<x>", 8), ("w", "<w>", 4)]
VECTORS = [("q", "<q>", 16), ("d", "<d>", 8), ("s", "<s>", 4), ("h", "<h>", 2), ("b", "<b>", 1)]
for _m, _load, _size, _signed, _registers, _scaled in (
        ("ldr", True, None, False, GENERAL + VECTORS, True),
        ("str", False, None, False, GENERAL + VECTORS, True),
        ("ldur", True, None, False, GENERAL + VECTORS, False),
        ("stur", False, None, False, GENERAL + VECTORS, False),
        ("ldrb", True, 8, False, [("w", "<w>", 1)], True),
        ("ldrh", True, 16, False, [("w", "<w>", 2)], True),
        ("strb", False, 8, False, [("w", "<w>", 1)], True),
        ("strh", False, 16, False, [("w", "<w>", 2)], True),
        ("ldurb", True, 8, False, [("w", "<w>", 1)], False),
        ("ldurh", True, 16, False, [("w", "<w>", 2)], False),
        ("sturb", False, 8, False, [("w", "<w>", 1)], False),
        ("sturh", False, 16, False, [("w", "<w>", 2)], False),
        ("ldrsb", True, 8, True, [("w", "<w>", 1), ("x", "<x>", 1)], True),
        ("ldrsh", True, 16, True, [("w", "<w>", 2), ("x", "<x>", 2)], True),
        ("ldrsw", True, 32, True, [("x", "<x>", 4)], True),
        ("ldursb", True, 8, True, [("w", "<w>", 1), ("x", "<x>", 1)], False),
        ("ldursh", True, 16, True, [("w", "<w>", 2), ("x", "<x>", 2)], False),
        ("ldursw", True, 32, True, [("x", "<x>", 4)], False)):
    _add(_m, [(s, _memory(_load, _size, _signed), t) for s, t in
              _memory_forms(_registers, _scaled, not _scaled)])
for _m, _load in (("ldp", True), ("stp", False)):
    _pairs = []
    for _kind, _register, _size in [("x", "<x>", 8), ("w", "<w>", 4), ("q", "<q>", 16),
                                    ("d", "<d>", 8)]:
        _pairs += [(f"{_kind},{_kind},m", f"{{m}} {_register}, {_register}, <pair{_size}>"),
                   (f"{_kind},{_kind},m!", f"{{m}} {_register}, {_register}, <pairpre{_size}>"),
                   (f"{_kind},{_kind},m,i",
                    f"{{m}} {_register}, {_register}, <pairpost{_size}>")]
    _add(_m, [(s, _memory(_load, pair=True), t) for s, t in _pairs])
for _m, _load in (("ld1", True), ("st1", False)):
    _add(_m, [(f"v.{e}[],m", _lane_memory(_load), f"{{m}} {{<v.{e}>}}[<lane.{e}>], <mem0>")
              for e in "bhsd"] +
         [(f"v.{e}[],m,i", _lane_memory(_load), f"{{m}} {{<v.{e}>}}[<lane.{e}>], <lanepost.{e}>")
          for e in "bhsd"])
_add("ld1r", [(f"v.{a},m", _lane_memory(True, True), f"{{m}} {{<v.{a}>}}, <mem0>")
              for a in ("8b", "16b", "4h", "8h", "2s", "4s", "1d", "2d")])
_add("fmov", [("d,x", _fmov, "{m} <d>, <x>"), ("x,d", _fmov, "{m} <x>, <d>"),
              ("s,w", _fmov, "{m} <s>, <w>"), ("w,s", _fmov, "{m} <w>, <s>"),
              ("d,d", _fmov, "{m} <d>, <d>"), ("s,s", _fmov, "{m} <s>, <s>")])
_add("nop", [("", _nothing, "{m}")])
_add("ret", [("", _ret, "{m}")])

ALL = ("8b", "16b", "4h", "8h", "2s", "4s", "2d")
NO_2D = ALL[:-1]
BYTES = ("8b", "16b")


def _vector_forms(handler, arrangements, shape):
    """shape: a template over <v.A>, for each arrangement A; the signature follows it."""
    out = []
    for a in arrangements:
        template = shape.replace("A", a)
        kinds = [("v." + a) if "<v." in part else "i" for part in template.split(", ")]
        out.append((",".join(kinds), handler, template))
    return out


for _m, _f, _arrangements in (
        ("add", lambda mc, x, y: x + y, ALL), ("sub", lambda mc, x, y: x - y, ALL),
        ("mul", lambda mc, x, y: mc.multiply(x, y), NO_2D),
        ("and", lambda mc, x, y: x & y, BYTES), ("orr", lambda mc, x, y: x | y, BYTES),
        ("eor", lambda mc, x, y: x ^ y, BYTES), ("bic", lambda mc, x, y: x & ~y, BYTES),
        ("orn", lambda mc, x, y: x | ~y, BYTES),
        ("umin", lambda mc, x, y: z3.If(z3.ULT(x, y), x, y), NO_2D),
        ("umax", lambda mc, x, y: z3.If(z3.UGT(x, y), x, y), NO_2D),
        ("smin", lambda mc, x, y: z3.If(x < y, x, y), NO_2D),
        ("smax", lambda mc, x, y: z3.If(x > y, x, y), NO_2D),
        ("uqsub", _saturating("uqsub"), ALL), ("uqadd", _saturating("uqadd"), ALL),
        ("sqsub", _saturating("sqsub"), ALL), ("sqadd", _saturating("sqadd"), ALL)):
    _add(_m, _vector_forms(_lanewise(_f), _arrangements, "{m} <v.A>, <v.A>, <v.A>"))
_add("mul", [("v.4s,v.4s,v.s[]", _lanewise(lambda mc, x, y: mc.multiply(x, y)),
              "{m} <v.4s>, <v.4s>, <v.s>[<lane.s>]"),
             ("v.8h,v.8h,v.h[]", _lanewise(lambda mc, x, y: mc.multiply(x, y)),
              "{m} <v.8h>, <v.8h>, <v0_15.h>[<lane.h>]")])
for _m, _test in (("cmeq", lambda a, b: a == b), ("cmgt", lambda a, b: a > b),
                  ("cmge", lambda a, b: a >= b), ("cmhi", z3.UGT), ("cmhs", z3.UGE),
                  ("cmtst", lambda a, b: a & b != 0)):
    _add(_m, _vector_forms(_compare_lanes(_test), ALL, "{m} <v.A>, <v.A>, <v.A>"))
for _m, _test in (("cmeq", lambda a, b: a == b), ("cmgt", lambda a, b: a > b),
                  ("cmge", lambda a, b: a >= b), ("cmle", lambda a, b: a <= b),
                  ("cmlt", lambda a, b: a < b)):
    _add(_m, _vector_forms(_compare_lanes(_test), ALL, "{m} <v.A>, <v.A>, #0"))
_add("ins", [(f"v.{e}[],{r}", _ins, f"{{m}} <v.{e}>[<lane.{e}>], <{r}>")
             for e, r in (("b", "w"), ("h", "w"), ("s", "w"), ("d", "x"))] +
     [(f"v.{e}[],v.{e}[]", _ins, f"{{m}} <v.{e}>[<lane.{e}>], <v.{e}>[<lane.{e}>]")
      for e in "bhsd"])
_add("umov", [(f"w,v.{e}[]", _umov, f"{{m}} <w>, <v.{e}>[<lane.{e}>]") for e in "bh"])
_add("dup", [(f"v.{a},v.{a[-1]}[]", _dup, f"{{m}} <v.{a}>, <v.{a[-1]}>[<lane.{a[-1]}>]")
             for a in ALL] +
     [(f"v.{a},{'x' if a == '2d' else 'w'}", _dup, f"{{m}} <v.{a}>, <{'x' if a == '2d' else 'w'}>")
      for a in ALL])
_add("movi", [("v.2d,i", _immediate(False), "{m} <v.2d>, #<bytemask>"),
              ("d,i", _immediate(False), "{m} <d>, #<bytemask>"),
              ("v.16b,i", _immediate(False), "{m} <v.16b>, #<u8>"),
              ("v.8b,i", _immediate(False), "{m} <v.8b>, #<u8>"),
              ("v.4s,i", _immediate(False), "{m} <v.4s>, #<u8>"),
              ("v.4s,i+lsl", _immediate(False), "{m} <v.4s>, #<u8>, lsl #<byteshift>"),
              ("v.4s,i+msl", _immediate(False), "{m} <v.4s>, #<u8>, msl #<msl>"),
              ("v.8h,i", _immediate(False), "{m} <v.8h>, #<u8>"),
              ("v.8h,i+lsl", _immediate(False), "{m} <v.8h>, #<u8>, lsl #8")])
_add("mvni", [("v.4s,i", _immediate(True), "{m} <v.4s>, #<u8>"),
              ("v.4s,i+lsl", _immediate(True), "{m} <v.4s>, #<u8>, lsl #<byteshift>"),
              ("v.4s,i+msl", _immediate(True), "{m} <v.4s>, #<u8>, msl #<msl>"),
              ("v.8h,i", _immediate(True), "{m} <v.8h>, #<u8>"),
              ("v.8h,i+lsl", _immediate(True), "{m} <v.8h>, #<u8>, lsl #8")])
for _m in ("shl", "ushr", "sshr"):
    _kind = "vshl" if _m == "shl" else "vshr"
    _add(_m, _vector_forms(_shift_lanes(_m), ALL, f"{{m}} <v.A>, <v.A>, #<{_kind}.A>") +
         [("d,d,i", _shift_lanes(_m), f"{{m}} <d>, <d>, #<{_kind}.1d>")])
for _m, _signed in (("ushll", False), ("sshll", True)):
    _add(_m, [(f"v.{w},v.{n},i", _long(_signed), f"{{m}} <v.{w}>, <v.{n}>, #<vshl.{n}>")
              for w, n in (("8h", "8b"), ("4s", "4h"), ("2d", "2s"))])
    _add(_m + "2", [(f"v.{w},v.{n},i", _long(_signed), f"{{m}} <v.{w}>, <v.{n}>, #<vshl.{n}>")
                    for w, n in (("8h", "16b"), ("4s", "8h"), ("2d", "4s"))])
for _m in ("xtn", "sqxtn", "sqxtun", "uqxtn"):
    _add(_m, [(f"v.{n},v.{w}", _narrow(_m), f"{{m}} <v.{n}>, <v.{w}>")
              for n, w in (("8b", "8h"), ("4h", "4s"), ("2s", "2d"))])
    _add(_m + "2", [(f"v.{n},v.{w}", _narrow(_m), f"{{m}} <v.{n}>, <v.{w}>")
                    for n, w in (("16b", "8h"), ("8h", "4s"), ("4s", "2d"))])
for _m in ("bsl", "bit", "bif"):
    _add(_m, _vector_forms(_select_bits(_m), BYTES, "{m} <v.A>, <v.A>, <v.A>"))
for _m in ("zip1", "zip2", "uzp1", "uzp2", "trn1", "trn2"):
    _add(_m, _vector_forms(_permute(_m), ALL, "{m} <v.A>, <v.A>, <v.A>"))
_add("ext", [("v.16b,v.16b,v.16b,i", _ext, "{m} <v.16b>, <v.16b>, <v.16b>, #<lane.b>"),
             ("v.8b,v.8b,v.8b,i", _ext, "{m} <v.8b>, <v.8b>, <v.8b>, #<lane.8b>")])
_add("tbl", [("v.16b,v.16b,v.16b", _tbl, "{m} <v.16b>, {<v.16b>}, <v.16b>"),
             ("v.8b,v.16b,v.8b", _tbl, "{m} <v.8b>, {<v.16b>}, <v.8b>")])
_add("mvn", [("v,v", _vector_not, "{m} <v.16b>, <v.16b>"), ("v,v", _vector_not, "{m} <v.8b>, <v.8b>")])
_add("neg", _vector_forms(_neg_lanes, ALL, "{m} <v.A>, <v.A>"))
for _m in ("uminv", "umaxv", "sminv", "smaxv", "addv"):
    _add(_m, [(f"{s},v.{a}", _across(_m), f"{{m}} <{s}>, <v.{a}>")
              for s, a in (("b", "8b"), ("b", "16b"), ("h", "4h"), ("h", "8h"), ("s", "4s"))])


def translate(path, name, signature_of):
    function = artefact.elf_function(path, name, 183)
    disassembler = capstone.Cs(capstone.CS_ARCH_ARM64, capstone.CS_MODE_ARM)
    disassembler.detail = True
    arguments = signature_of.integer_arguments(2)
    machine = Machine(name, Frame("sp", 0, 8 * max(0, arguments - INTEGER_REGISTERS)))
    count = execute(machine, function, disassembler)
    return convention(machine, name, count, signature_of)


def convention(machine, name, count, signature_of):
    records = signature_of.records
    words = [machine.entry_x[f"x{i}"] for i in range(2 * records)]
    if signature_of.flag:
        words.append(machine.entry_x[f"x{2 * records}"])
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    flag = z3.Extract(7, 0, words[-1]) if signature_of.flag else None
    frame = [machine.stack[o] == machine.entry_byte(o) for o in sorted(machine.stack) if o >= 0]
    low = lambda v: z3.Extract(63, 0, v)
    kept = [
        ("sp comes back as it was", machine.x["sp"] == machine.entry_x["sp"], True),
        ("the registers the caller keeps are restored",
         z3.And(*[machine.x[r] == machine.entry_x[r] for r in KEPT_X],
                *[low(machine.v[f"v{i}"]) == low(machine.entry_v[f"v{i}"]) for i in KEPT_D]), True),
        ("the caller's frame holds what it held", z3.And(*frame), True),
        ("ret returns to the caller", machine.returned_to == machine.entry_x["x30"], False),
    ]
    return Translation(name, count, words, dates, flag, z3.Extract(31, 0, machine.x["x0"]),
                       kept, [], machine.multiplied)
