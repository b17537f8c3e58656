"""What every translator shares: reading a function's bytes out of the file users load, the form
a translation takes, and the bit-vector helpers for vector lanes.

A translation is one function's effect for every input its calling convention admits, as
formulas of those inputs. `words` are the inputs as 64-bit words, in the order the replay
program takes them (replay.c, replay.mjs): for each Date its two words, day and month in the
first and the year in the low half of the second, then vintrel's flag word. `dates` and `flag`
are the same inputs as the reference reads them; `result` is the whole 32-bit result; `kept`
are the facts of the convention the code must keep (registers the caller keeps, its stack and
return address), each a name and a formula; `assumed` what the convention promises of the
inputs; `multiplied` the arguments of every 32-bit multiply by the inverse of 25, which stays
uninterpreted (lemmas.py); `flag_bits` how much of the flag word a caller may fill.
"""
import struct
from dataclasses import dataclass, field

import z3

import reference
from lemmas import INVERSE_25, times_inverse_25


class Unsupported(Exception):
    """An instruction, operand, address or file this proof does not know: it fails, never passes."""


@dataclass
class Translation:
    name: str
    count: int  # instructions translated
    words: list
    dates: list
    flag: object
    result: object
    kept: list = field(default_factory=list)
    assumed: list = field(default_factory=list)
    multiplied: list = field(default_factory=list)
    flag_bits: int = 64  # how much of the flag word the convention lets a caller fill


class Symbolic:
    """What every translator's machine keeps besides its registers: fresh unknowns, the bytes
    of the stack as the caller left them, and the multiplies by the inverse of 25."""

    def __init__(self, name):
        self.name = name
        self.fresh = 0
        self.entry_stack = {}  # byte offset from the stack pointer at entry -> the caller's byte
        self.multiplied = []  # arguments of times_inverse_25

    def unknown(self, what, width=None):
        self.fresh += 1
        if width is None:
            return z3.Bool(f"{self.name}.{what}.{self.fresh}")
        return z3.BitVec(f"{self.name}.{what}.{self.fresh}", width)

    def entry_byte(self, offset):
        """The byte at the entry stack pointer plus offset as the caller left it: an input."""
        if offset not in self.entry_stack:
            self.entry_stack[offset] = z3.BitVec(f"{self.name}.stack[{offset}]", 8)
        return self.entry_stack[offset]

    def multiply(self, x, y):
        """A product. A 32-bit one by the inverse of 25 stays uninterpreted, as
        times_inverse_25, and its other factor is kept for the lemmas."""
        if x.size() == 32:
            for value, other in ((z3.simplify(y), x), (z3.simplify(x), y)):
                if z3.is_bv_value(value) and value.as_long() == INVERSE_25:
                    self.multiplied.append(z3.simplify(other))
                    return times_inverse_25(other)
        return x * y


def execute(machine, name, disassembler, code, address, sized=True):
    """Runs the machine over the function's instructions from its entry to its ret, and returns
    how many there were. With sized, code is exactly the function (ELF gives its size), so
    anything after the ret, or bytes capstone cannot decode, are refused; without, the function
    ends at its first ret (PE gives no sizes)."""
    decoded = count = 0
    for insn in disassembler.disasm(code, address):
        if machine.returned_to is not None:
            if not sized:
                break
            raise Unsupported(f"code after ret at {insn.address:#x}")
        decoded += insn.size
        count += 1
        try:
            machine.step(insn)
        except Unsupported as e:
            raise Unsupported(f"{name}+{insn.address - address:#x}: {e}") from None
        except (KeyError, IndexError) as e:  # an operand this file's tables do not hold
            raise Unsupported(f"{name}+{insn.address - address:#x}: {insn.mnemonic} "
                              f"{insn.op_str} ({e!r})") from None
    if sized and decoded != len(code):
        raise Unsupported(f"{name}: capstone decoded {decoded} of its {len(code)} bytes")
    if machine.returned_to is None:
        raise Unsupported(f"{name} does not end in ret")
    return count


def date_of(low, high):
    """A Date from its two 64-bit words (day and month, then the year in the low half)."""
    return reference.Date(z3.Extract(31, 0, low), z3.Extract(63, 32, low), z3.Extract(31, 0, high))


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


def saturate_unsigned(value, width):
    """A lane, read as unsigned, clamped to width bits."""
    return z3.If(z3.UGT(value, (1 << width) - 1), z3.BitVecVal((1 << width) - 1, width),
                 z3.Extract(width - 1, 0, value))


def mask(condition, width):
    return z3.If(condition, z3.BitVecVal(-1, width), z3.BitVecVal(0, width))


def elf_function(path, name, machine):
    """The address and bytes of an exported function of a 64-bit little-endian ELF file built
    for the given e_machine (62 x86-64, 183 AArch64)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise Unsupported(f"{path} is not a 64-bit little-endian ELF file")
    if struct.unpack_from("<H", data, 18)[0] != machine:
        raise Unsupported(f"{path} is not built for machine {machine}")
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


def pe_function(path, name):
    """The address and the bytes from an exported function of a PE32+ (x64) DLL to the end of
    its section: PE records no function sizes, so the translator reads up to the first ret."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise Unsupported(f"{path} is not a PE file")
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise Unsupported(f"{path} has no PE header")
    machine, sections_count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    if machine != 0x8664:
        raise Unsupported(f"{path} is not x64 code")
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise Unsupported(f"{path} is not PE32+")
    image_base, = struct.unpack_from("<Q", data, optional + 24)
    export_rva, _ = struct.unpack_from("<II", data, optional + 112)
    table = optional + optional_size
    sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections_count)]

    def section_of(rva):
        for _, virtual_size, address, raw_size, raw in sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return address, raw, min(virtual_size, raw_size)
        raise Unsupported(f"RVA {rva:#x} lies in no section of {path}")

    def at(rva):
        address, raw, _ = section_of(rva)
        return raw + rva - address

    directory = at(export_rva)
    _, _, _, _, _, _, functions_count, names_count, functions, names, ordinals = \
        struct.unpack_from("<IIHHIIIIIII", data, directory)
    for i in range(names_count):
        name_at = at(struct.unpack_from("<I", data, at(names) + 4 * i)[0])
        if data[name_at:data.index(b"\0", name_at)].decode() == name:
            ordinal, = struct.unpack_from("<H", data, at(ordinals) + 2 * i)
            rva, = struct.unpack_from("<I", data, at(functions) + 4 * ordinal)
            address, raw, size = section_of(rva)
            return image_base + rva, data[raw + rva - address:raw + size]
    raise Unsupported(f"no exported function {name} in {path}")
