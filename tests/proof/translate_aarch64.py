"""AArch64 machine code of one function, as bit-vector formulas of its inputs.

The artefact is the Linux shared library built for AArch64: the function's bytes are read from
the ELF file at the address its symbol gives, disassembled with capstone and executed
symbolically, one instruction after another. What this trusts: capstone's decoding, and the
semantics written below for each instruction, which follow Arm's Architecture Reference Manual
(a write to a W register clears the upper half of its X register; a write to a scalar vector
register, or to a vector with a 64-bit arrangement, clears the rest of its 128 bits; register
shift counts are taken modulo the width). Advanced SIMD instructions work lane by lane, as the
manual's pseudocode does (saturating narrows and subtraction, the table lookup that gives 0 for
an index past the table, across-lane minimum).

The inputs are every state the AAPCS64 convention lets a caller leave: each Date's 12 bytes in
two X registers, day and month in the first and the year in the low half of the second, whose
high half is anything; vintrel's flag byte in w6, with anything above it; every other register,
flag and vector register at anything. Memory is the stack alone, addressed from sp by
constants; at ret, which must go to the link register's entry value, sp, the registers the
caller keeps (x19 to x29, and the low halves of v8 to v15) and every byte of the caller's frame
that was stored to must hold their entry values. The code must be straight-line and end in ret.
"""
import capstone
import z3
from capstone import arm64_const as arm

from artefact import (Symbolic, Translation, Unsupported, date_of, elf_function, execute, join,
                      lanes, mask, saturate, saturate_unsigned)

KEPT_X = [f"x{i}" for i in range(19, 30)]
KEPT_D = range(8, 16)

ARRANGEMENTS = {}  # capstone's vector arrangement: (lane width, lane count)
for _name, _shape in {"8B": (8, 8), "16B": (8, 16), "4H": (16, 4), "8H": (16, 8), "2S": (32, 2),
                      "4S": (32, 4), "1D": (64, 1), "2D": (64, 2), "1Q": (128, 1)}.items():
    if hasattr(arm, f"ARM64_VAS_{_name}"):
        ARRANGEMENTS[getattr(arm, f"ARM64_VAS_{_name}")] = _shape
ELEMENTS = {getattr(arm, f"ARM64_VESS_{n}"): w for n, w in (("B", 8), ("H", 16), ("S", 32),
                                                              ("D", 64))}
SCALAR_VECTORS = {"b": 8, "h": 16, "s": 32, "d": 64, "q": 128}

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
    arm.ARM64_CC_AL: lambda f: z3.BoolVal(True),
}


class Machine(Symbolic):
    def __init__(self, name):
        super().__init__(name)
        self.x = {f"x{i}": z3.BitVec(f"{name}.x{i}", 64) for i in range(31)}
        self.x["sp"] = z3.BitVec(f"{name}.sp", 64)
        self.v = {f"v{i}": z3.BitVec(f"{name}.v{i}", 128) for i in range(32)}
        self.entry_x, self.entry_v = dict(self.x), dict(self.v)
        self.flags = {f: z3.Bool(f"{name}.{f}.entry") for f in "nzcv"}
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

    def put(self, name, value, arrangement=None):
        value = z3.simplify(value)
        if name in ("xzr", "wzr"):
            return
        if name == "sp":
            self.x["sp"] = value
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
            width = ELEMENTS[op.vess]
            return [lanes(self.get(name), width)[op.vector_index]]
        if op.vas in ARRANGEMENTS:
            width, count = ARRANGEMENTS[op.vas]
            return lanes(self.get(name), width)[:count]
        if name[0] in SCALAR_VECTORS:
            return [self.get(name)]
        raise Unsupported(f"a vector operand without arrangement in {insn.mnemonic} {insn.op_str}")

    def put_vector(self, insn, op, parts):
        """Writes lanes to a vector register: a 64-bit arrangement clears the upper half."""
        self.put(insn.reg_name(op.reg), join(parts))

    # Memory: the stack alone.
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
        return z3.Concat(*[self.stack.get(offset + i, self.entry_byte(offset + i))
                           for i in reversed(range(size))])

    def store(self, offset, value):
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
        """One instruction: those that share a mnemonic between the general and the vector
        registers (add, and, mov, ...) go by their first operand."""
        m, ops = insn.mnemonic, insn.operands
        if m == "nop":
            return
        if m == "ret":
            if ops and insn.reg_name(ops[0].reg) != "x30":
                raise Unsupported(f"ret through {insn.reg_name(ops[0].reg)}")
            self.returned_to = self.x["x30"]
            return
        first = insn.reg_name(ops[0].reg) if ops and ops[0].type == arm.ARM64_OP_REG else ""
        if is_vector_register(first) and m in VECTOR_STEPS and m not in SCALAR_ONLY:
            VECTOR_STEPS[m](self, insn, ops)
        elif m in SCALAR:
            SCALAR[m](self, insn, ops)
        elif m in VECTOR_STEPS:
            VECTOR_STEPS[m](self, insn, ops)
        else:
            raise Unsupported(f"instruction {m} {insn.op_str}")


def is_vector_register(name):
    return name[:1] == "v" or (name[:1] in SCALAR_VECTORS and name[1:].isdigit())


# The scalar instructions, each a function of (machine, insn, operands).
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


def _mov(mc, insn, ops):
    name = insn.reg_name(ops[0].reg)
    if is_vector_register(name) or is_vector_register(insn.reg_name(ops[1].reg)
                                                     if ops[1].type == arm.ARM64_OP_REG else ""):
        _vector_mov(mc, insn, ops)
        return
    w = mc.width(insn, ops[0])
    mc.put(name, mc.value(insn, ops[1], w))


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
            product = a * b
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
    def run(mc, insn, ops):
        registers = ops[:2] if pair else ops[:1]
        memory = ops[2] if pair else ops[1]
        offset = mc.stack_offset(insn, memory)
        post = len(ops) > (3 if pair else 2) and ops[-1].type == arm.ARM64_OP_IMM
        at = offset - memory.mem.disp if post else offset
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
        if insn.writeback:
            base = insn.reg_name(memory.mem.base)
            step = ops[-1].imm if post else memory.mem.disp
            mc.put(base, mc.get(base) + step)
    return run


def _fmov(mc, insn, ops):
    if ops[1].type != arm.ARM64_OP_REG:
        raise Unsupported(f"fmov of a constant: {insn.op_str}")
    mc.put(insn.reg_name(ops[0].reg), mc.get(insn.reg_name(ops[1].reg)))


SCALAR = {
    "add": _arith(False, False), "adds": _arith(False, True),
    "sub": _arith(True, False), "subs": _arith(True, True),
    "cmp": _compare(True), "cmn": _compare(False), "tst": _tst,
    "and": _logic(lambda a, b: a & b), "ands": _logic(lambda a, b: a & b, True),
    "orr": _logic(lambda a, b: a | b), "eor": _logic(lambda a, b: a ^ b),
    "bic": _logic(lambda a, b: a & ~b), "bics": _logic(lambda a, b: a & ~b, True),
    "orn": _logic(lambda a, b: a | ~b), "eon": _logic(lambda a, b: a ^ ~b),
    "neg": _neg(False), "negs": _neg(True),
    "mvn": lambda mc, insn, ops: mc.put(insn.reg_name(ops[0].reg),
                                        ~mc.value(insn, ops[1], mc.width(insn, ops[0]))),
    "mov": _mov, "movz": _movz(False), "movn": _movz(True), "movk": _movk,
    "mul": _multiply("mul"), "madd": _multiply("madd"), "msub": _multiply("msub"),
    "mneg": _multiply("mneg"), "smull": _multiply("smull"), "umull": _multiply("umull"),
    "smaddl": _multiply("smaddl"), "umaddl": _multiply("umaddl"),
    "smulh": _multiply("smulh"), "umulh": _multiply("umulh"),
    "lsl": _shift("lsl"), "lsr": _shift("lsr"), "asr": _shift("asr"), "ror": _shift("ror"),
    "lslv": _shift("lsl"), "lsrv": _shift("lsr"), "asrv": _shift("asr"), "rorv": _shift("ror"),
    "sxtb": _extend(8, True), "sxth": _extend(16, True), "sxtw": _extend(32, True),
    "uxtb": _extend(8, False), "uxth": _extend(16, False),
    "ubfx": _bitfield("ubfx"), "sbfx": _bitfield("sbfx"), "bfxil": _bitfield("bfxil"),
    "bfi": _bitfield("bfi"), "ubfiz": _bitfield("ubfiz"), "sbfiz": _bitfield("sbfiz"),
    "csel": _select("csel"), "csinc": _select("csinc"), "csinv": _select("csinv"),
    "csneg": _select("csneg"), "cset": _select("cset"), "csetm": _select("csetm"),
    "cinc": _select("cinc"), "cinv": _select("cinv"), "cneg": _select("cneg"),
    "ldr": _memory(True), "ldur": _memory(True), "ldrb": _memory(True, 8),
    "ldrh": _memory(True, 16), "ldrsw": _memory(True, 32, True), "ldrsb": _memory(True, 8, True),
    "ldrsh": _memory(True, 16, True), "ldp": _memory(True, pair=True),
    "str": _memory(False), "stur": _memory(False), "strb": _memory(False, 8),
    "strh": _memory(False, 16), "stp": _memory(False, pair=True),
    "fmov": _fmov,
}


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


def _vector_mov(mc, insn, ops):
    """mov in its vector forms: a whole register (orr), an element to a scalar (dup), an element
    or a general register into an element (ins), or an element to a general register (umov)."""
    dst, src = ops[0], ops[1]
    dst_name = insn.reg_name(dst.reg)
    if dst.vector_index != -1:
        _ins(mc, insn, ops)
    elif dst_name[0] in "wx":
        _umov(mc, insn, ops)
    elif src.vector_index != -1:
        mc.put(dst_name, mc.vector(insn, src)[0])
    else:
        mc.put_vector(insn, dst, mc.vector(insn, src))


def _ins(mc, insn, ops):
    dst, src = ops[0], ops[1]
    width = ELEMENTS[dst.vess]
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
    if dst.vas not in ARRANGEMENTS:  # dup to a scalar: one element
        mc.put(insn.reg_name(dst.reg), value)
        return
    width, count = ARRANGEMENTS[dst.vas]
    mc.put_vector(insn, dst, [z3.Extract(width - 1, 0, value)] * count)


def _immediate(invert):
    def run(mc, insn, ops):
        width, count = ARRANGEMENTS[ops[0].vas]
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
        width, count = ARRANGEMENTS[ops[0].vas]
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
        width, count = ARRANGEMENTS[ops[0].vas]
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
    if len(ops) != 3:
        raise Unsupported(f"a table of more than one register: {insn.op_str}")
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


def _not_lanes(mc, insn, ops):
    mc.put_vector(insn, ops[0], [~x for x in mc.vector(insn, ops[1])])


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


_VECTOR_LANEWISE = {
    "add": lambda mc, x, y: x + y, "sub": lambda mc, x, y: x - y,
    "mul": lambda mc, x, y: mc.multiply(x, y), "and": lambda mc, x, y: x & y,
    "orr": lambda mc, x, y: x | y, "eor": lambda mc, x, y: x ^ y,
    "bic": lambda mc, x, y: x & ~y, "orn": lambda mc, x, y: x | ~y,
    "umin": lambda mc, x, y: z3.If(z3.ULT(x, y), x, y),
    "umax": lambda mc, x, y: z3.If(z3.UGT(x, y), x, y),
    "smin": lambda mc, x, y: z3.If(x < y, x, y), "smax": lambda mc, x, y: z3.If(x > y, x, y),
    "uqsub": _saturating("uqsub"), "uqadd": _saturating("uqadd"),
    "sqsub": _saturating("sqsub"), "sqadd": _saturating("sqadd"),
}
VECTOR_STEPS = {name: _lanewise(f) for name, f in _VECTOR_LANEWISE.items()}
VECTOR_STEPS.update({
    "cmeq": _compare_lanes(lambda a, b: a == b), "cmgt": _compare_lanes(lambda a, b: a > b),
    "cmge": _compare_lanes(lambda a, b: a >= b), "cmhi": _compare_lanes(z3.UGT),
    "cmhs": _compare_lanes(z3.UGE), "cmle": _compare_lanes(lambda a, b: a <= b),
    "cmlt": _compare_lanes(lambda a, b: a < b), "cmtst": _compare_lanes(lambda a, b: a & b != 0),
    "ins": _ins, "umov": _umov, "dup": _dup, "movi": _immediate(False), "mvni": _immediate(True),
    "shl": _shift_lanes("shl"), "ushr": _shift_lanes("ushr"), "sshr": _shift_lanes("sshr"),
    "ushll": _long(False), "ushll2": _long(False), "sshll": _long(True), "sshll2": _long(True),
    "uxtl": _long(False), "uxtl2": _long(False), "sxtl": _long(True), "sxtl2": _long(True),
    "xtn": _narrow("xtn"), "xtn2": _narrow("xtn"), "sqxtn": _narrow("sqxtn"),
    "sqxtn2": _narrow("sqxtn"), "sqxtun": _narrow("sqxtun"), "sqxtun2": _narrow("sqxtun"),
    "uqxtn": _narrow("uqxtn"), "uqxtn2": _narrow("uqxtn"),
    "bsl": _select_bits("bsl"), "bit": _select_bits("bit"), "bif": _select_bits("bif"),
    "zip1": _permute("zip1"), "zip2": _permute("zip2"), "uzp1": _permute("uzp1"),
    "uzp2": _permute("uzp2"), "trn1": _permute("trn1"), "trn2": _permute("trn2"),
    "ext": _ext, "tbl": _tbl, "not": _not_lanes, "mvn": _not_lanes, "neg": _neg_lanes,
    "uminv": _across("uminv"), "umaxv": _across("umaxv"), "sminv": _across("sminv"),
    "smaxv": _across("smaxv"), "addv": _across("addv"),
})


# Mnemonics that, even with a vector register first, are the general ones' (fmov between the
# register files, loads and stores of vector registers, and mov, which sorts its own forms).
SCALAR_ONLY = {"fmov", "ldr", "ldur", "str", "stur", "ldp", "stp", "mov"}


def translate(path, name):
    address, code = elf_function(path, name, 183)
    disassembler = capstone.Cs(capstone.CS_ARCH_ARM64, capstone.CS_MODE_ARM)
    disassembler.detail = True
    machine = Machine(name)
    count = execute(machine, name, disassembler, code, address)
    return convention(machine, name, count)


def convention(machine, name, count):
    records = 3 if name == "vintrel" else 1
    words = [machine.entry_x[f"x{i}"] for i in range(2 * records)]
    if name == "vintrel":
        words.append(machine.entry_x["x6"])
    dates = [date_of(words[2 * i], words[2 * i + 1]) for i in range(records)]
    flag = z3.Extract(7, 0, words[-1]) if name == "vintrel" else None
    frame = [machine.stack[o] == machine.entry_byte(o) for o in sorted(machine.stack) if o >= 0]
    low = lambda v: z3.Extract(63, 0, v)
    kept = [
        ("sp comes back as it was", machine.x["sp"] == machine.entry_x["sp"]),
        ("the registers the caller keeps are restored",
         z3.And(*[machine.x[r] == machine.entry_x[r] for r in KEPT_X],
                *[low(machine.v[f"v{i}"]) == low(machine.entry_v[f"v{i}"]) for i in KEPT_D])),
        ("ret returns to the caller, whose frame holds what it held",
         z3.And(machine.returned_to == machine.entry_x["x30"], *frame)),
    ]
    return Translation(name, count, words, dates, flag, z3.Extract(31, 0, machine.x["x0"]),
                       kept, [], machine.multiplied)
