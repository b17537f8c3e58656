"""What every translator shares: reading a function's bytes out of the file users load or link,
the form a translation takes, the stack's bounds, and the bit-vector helpers for vector lanes.

A translation is one function's effect for every input its calling convention admits, as
formulas of those inputs. `words` are the inputs as 64-bit words, in the order the replay
program takes them (replay.c, replay.mjs): for each Date its two words, day and month in the
first and the year in the low half of the second, then vintrel's flag word. `dates` and `flag`
are the same inputs as the reference reads them; `result` is the whole 32-bit result; `kept`
are the facts of the convention the code must keep (registers the caller keeps, its stack and
return address), each a name, a formula, and whether the replay sees it broken; `assumed` what the convention promises of the
inputs; `multiplied` every product the solver knows only through the lemmas (lemmas.py);
`flag_bits` how much of the flag word a caller may fill.

The code proved must be the code that runs: a file whose loader or linker would rewrite the
function's bytes (a text relocation, or any relocation that reaches them) is refused.
"""
import struct
from dataclasses import dataclass, field

import z3

import lemmas
import reference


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
    of the stack as the caller left them, and the products the lemmas speak of."""

    def __init__(self, name):
        self.name = name
        self.fresh = 0
        self.entry_stack = {}  # byte offset from the stack pointer at entry -> the caller's byte
        self.multiplied = []  # applications of the lemmas' products (lemmas.PRODUCTS)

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
        """A product. One the lemmas speak of (a 32-bit one by the inverse of 25, a 64-bit one of
        a 32-bit number by the reciprocal of 100) stays uninterpreted, and is kept for them."""
        product = lemmas.product(x, y)
        if product is None:
            return x * y
        self.multiplied.append(product)
        return product


class Frame:
    """The stack a convention gives a function, as offsets from its stack pointer at entry: from
    below the current stack pointer by red_zone bytes (the SysV red zone; 0 elsewhere) to above
    the entry one by above bytes (the return address and the caller's argument slots, or the
    home area the caller allocates on Windows). The frame is at most LIMIT bytes deep: a thread's
    stack need not hold more than a page for a leaf function, and Windows grows it a page at a
    time. Any access elsewhere is refused with its address."""

    LIMIT = 4096

    def __init__(self, register, red_zone, above):
        self.register, self.red_zone, self.above = register, red_zone, above

    def check(self, offset, size, pointer):
        """An access of size bytes at offset, with the stack pointer now at pointer."""
        where = f"{self.register}{offset:+d} (entry {self.register})"
        if offset < pointer - self.red_zone:
            beyond = "beyond its 128-byte red zone" if self.red_zone else "where nothing is its own"
            raise Unsupported(f"an access at {where}, {pointer - offset} bytes below the stack "
                              f"pointer, {beyond}")
        if offset + size > self.above:
            raise Unsupported(f"an access at {where}, above the {self.above} bytes of the "
                              "caller's frame the convention lets the callee reach")
        if offset < -self.LIMIT:
            raise Unsupported(f"an access at {where}: a frame deeper than {self.LIMIT} bytes")


def execute(machine, function, disassembler):
    """Runs the machine over the function's instructions from its entry to its ret, and returns
    how many there were. A sized function is exactly its bytes (ELF gives sizes), so anything
    after the ret, or bytes capstone cannot decode, are refused; otherwise the function ends at
    its first ret (PE gives no sizes). Anything the machine cannot take is refused naming the
    instruction. Then no relocation may reach the bytes run."""
    name, code, address = function.name, function.code, function.address
    decoded = count = 0
    for insn in disassembler.disasm(code, address):
        if machine.returned_to is not None:
            if not function.sized:
                break
            raise Unsupported(f"code after ret at {insn.address:#x}")
        decoded += insn.size
        count += 1
        try:
            machine.step(insn)
        except Unsupported as e:
            raise Unsupported(f"{name}+{insn.address - address:#x}: {e}") from None
        except Exception as e:  # an operand the tables do not hold, in a form they do not know
            text = f"{insn.mnemonic} {insn.op_str}".strip()
            raise Unsupported(f"{name}+{insn.address - address:#x}: {text}: not translated "
                              f"({type(e).__name__}: {e})") from None
    if function.sized and decoded != len(code):
        raise Unsupported(f"{name}: capstone decoded {decoded} of its {len(code)} bytes")
    if machine.returned_to is None:
        raise Unsupported(f"{name} does not end in ret")
    function.refuse_relocations(decoded)
    return count


@dataclass
class Function:
    """A function's bytes as the file holds them, at its address, and the relocations that the
    loader or linker applies to the section that holds them: (address, bytes, what)."""
    path: str
    name: str
    address: int
    code: bytes
    sized: bool
    relocations: list

    def refuse_relocations(self, length):
        start, end = self.address, self.address + length
        for at, width, what in self.relocations:
            if at < end and at + width > start:
                raise Unsupported(
                    f"{self.path}: a relocation ({what}) at {self.name}+{at - start:#x} rewrites "
                    f"{self.name}'s code as it is loaded or linked: the code in the file is not "
                    "the code that runs")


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


# ELF: the files users load (a shared library) or link (a relocatable object, alone or in an ar
# archive), 64-bit little-endian.
ELF_MACHINES = {62: "x86-64", 183: "AArch64"}
RELOCATION_NAMES = {
    62: {1: ("R_X86_64_64", 8), 2: ("R_X86_64_PC32", 4), 4: ("R_X86_64_PLT32", 4),
         8: ("R_X86_64_RELATIVE", 8), 10: ("R_X86_64_32", 4), 11: ("R_X86_64_32S", 4),
         41: ("R_X86_64_GOTPCRELX", 4), 42: ("R_X86_64_REX_GOTPCRELX", 4)},
    183: {257: ("R_AARCH64_ABS64", 8), 1027: ("R_AARCH64_RELATIVE", 8),
          282: ("R_AARCH64_JUMP26", 4), 283: ("R_AARCH64_CALL26", 4)},
}


class Elf:
    def __init__(self, path, data, machine):
        self.path, self.data = path, data
        if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
            raise Unsupported(f"{path} is not a 64-bit little-endian ELF file")
        self.kind, self.machine = struct.unpack_from("<HH", data, 16)
        if machine is not None and self.machine != machine:
            raise Unsupported(f"{path} is not built for {ELF_MACHINES.get(machine, machine)}")
        shoff, = struct.unpack_from("<Q", data, 40)
        shentsize, shnum = struct.unpack_from("<HH", data, 58)
        self.sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
                         for i in range(shnum)]

    def symbols(self, kind):
        """(name, value, size, section index, binding, visibility) of a symbol table's entries:
        kind 11 for the dynamic symbols, 2 for the object's own."""
        for _, section_kind, _, _, offset, size, link, _, _, entsize in self.sections:
            if section_kind != kind:
                continue
            strings = self.sections[link][4]
            for at in range(offset + entsize, offset + size, entsize):
                st_name, info, other, shndx, value, length = struct.unpack_from("<IBBHQQ",
                                                                                self.data, at)
                end = self.data.index(b"\0", strings + st_name)
                yield (self.data[strings + st_name:end].decode(), value, length, shndx,
                       info >> 4, other & 3)

    def exports(self):
        """The names another file can bind to: defined global or weak symbols of default or
        protected visibility (dynamic ones for a shared library; any for an object)."""
        shared = self.kind != 1
        return {name for name, _, _, shndx, binding, visibility in
                self.symbols(11 if shared else 2)
                if shndx != 0 and binding in (1, 2) and name and (not shared or visibility != 2)}

    def relocations(self, section=None):
        """(address, bytes, what) of every relocation: in a shared library all the loader
        applies; in an object those that apply to the given section."""
        names = RELOCATION_NAMES.get(self.machine, {})
        found = []
        for _, kind, _, _, offset, size, _, info, _, entsize in self.sections:
            if kind not in (4, 9) or (section is not None and info != section):  # RELA, REL
                continue
            for at in range(offset, offset + size, entsize):
                r_offset, r_info = struct.unpack_from("<QQ", self.data, at)
                name, width = names.get(r_info & 0xFFFFFFFF, (f"type {r_info & 0xFFFFFFFF}", 8))
                found.append((r_offset, width, name))
        return found

    def text_relocations(self):
        """True when the dynamic section marks text relocations (DT_TEXTREL, or DF_TEXTREL in
        DT_FLAGS)."""
        for _, kind, _, _, offset, size, _, _, _, _ in self.sections:
            if kind != 6:  # SHT_DYNAMIC
                continue
            for at in range(offset, offset + size, 16):
                tag, value = struct.unpack_from("<qQ", self.data, at)
                if tag == 22 or (tag == 30 and value & 4):
                    return True
        return False

    def function(self, name):
        if self.kind == 1:
            for symbol, value, length, shndx, binding, _ in self.symbols(2):
                if symbol == name and binding in (1, 2) and 0 < shndx < len(self.sections):
                    offset = self.sections[shndx][4]
                    return Function(self.path, name, value,
                                    self.data[offset + value:offset + value + length], True,
                                    self.relocations(shndx))
            raise Unsupported(f"no function {name} defined in {self.path}")
        if self.text_relocations():
            raise Unsupported(f"{self.path} has text relocations (DT_TEXTREL): the loader "
                              "rewrites its code, so the code in the file is not the code that "
                              "runs")
        for symbol, value, length, shndx, _, _ in self.symbols(11):
            if symbol == name and value and shndx != 0:
                for _, _, _, addr, sec_offset, sec_size, _, _, _, _ in self.sections:
                    if addr <= value < addr + sec_size and sec_offset:
                        start = sec_offset + value - addr
                        return Function(self.path, name, value, self.data[start:start + length],
                                        True, self.relocations())
        raise Unsupported(f"no exported function {name} in {self.path}")


def archive_members(path, data):
    """The ELF members of an ar archive, as (name, bytes)."""
    at, long_names, members = 8, b"", []
    while at + 60 <= len(data):
        header = data[at:at + 60]
        if header[58:60] != b"`\n":
            raise Unsupported(f"{path}: a malformed archive member header at {at}")
        name, size = header[:16].decode().rstrip(), int(header[48:58].decode())
        body = data[at + 60:at + 60 + size]
        if name == "//":
            long_names = body
        elif name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            name = long_names[start:long_names.index(b"/\n", start)].decode()
        if body[:4] == b"\x7fELF":
            members.append((f"{path}({name.rstrip('/')})", body))
        at += 60 + size + (size & 1)
    return members


def elf_files(path, machine=None):
    """The ELF file at path, or each ELF member of the archive at path."""
    with open(path, "rb") as f:
        data = f.read()
    parts = archive_members(path, data) if data[:8] == b"!<arch>\n" else [(path, data)]
    return [Elf(name, body, machine) for name, body in parts]


def elf_function(path, name, machine):
    """A function of an ELF file built for the given e_machine (62 x86-64, 183 AArch64): exported
    by a shared library, or defined in a relocatable object or in one member of an archive of
    them, with the relocations that reach its section."""
    files = elf_files(path, machine)
    if len(files) == 1:
        return files[0].function(name)
    defining = [f for f in files if name in f.exports()]
    if len(defining) != 1:
        raise Unsupported(f"{len(defining)} members of {path} define {name}, not one")
    return defining[0].function(name)


class Pe:
    """A PE32+ (x64) DLL: its sections, exports and base relocations."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = self.data = f.read()
        self.path = path
        if data[:2] != b"MZ":
            raise Unsupported(f"{path} is not a PE file")
        pe, = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise Unsupported(f"{path} has no PE header")
        machine, count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        if machine != 0x8664:
            raise Unsupported(f"{path} is not x64 code")
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise Unsupported(f"{path} is not PE32+")
        self.image_base, = struct.unpack_from("<Q", data, optional + 24)
        self.export_rva, _ = struct.unpack_from("<II", data, optional + 112)
        self.relocation_rva, self.relocation_size = struct.unpack_from("<II", data, optional + 152)
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(count)]

    def section_of(self, rva):
        for _, virtual_size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return address, raw, min(virtual_size, raw_size)
        raise Unsupported(f"RVA {rva:#x} lies in no section of {self.path}")

    def at(self, rva):
        address, raw, _ = self.section_of(rva)
        return raw + rva - address

    def named_exports(self):
        """Each exported name and its RVA."""
        if not self.export_rva:
            return {}
        directory = self.at(self.export_rva)
        _, _, _, _, _, _, _, names_count, functions, names, ordinals = \
            struct.unpack_from("<IIHHIIIIIII", self.data, directory)
        found = {}
        for i in range(names_count):
            name_at = self.at(struct.unpack_from("<I", self.data, self.at(names) + 4 * i)[0])
            ordinal, = struct.unpack_from("<H", self.data, self.at(ordinals) + 2 * i)
            rva, = struct.unpack_from("<I", self.data, self.at(functions) + 4 * ordinal)
            found[self.data[name_at:self.data.index(b"\0", name_at)].decode()] = rva
        return found

    def exports(self):
        return set(self.named_exports())

    def relocations(self):
        """(address, bytes, what) of every base relocation the loader applies."""
        found, at, end = [], 0, 0
        if self.relocation_rva:
            at = self.at(self.relocation_rva)
            end = at + self.relocation_size
        while at + 8 <= end:
            page, size = struct.unpack_from("<II", self.data, at)
            if size < 8:
                break
            for i in range((size - 8) // 2):
                entry, = struct.unpack_from("<H", self.data, at + 8 + 2 * i)
                kind = entry >> 12
                if kind:  # 0 pads a block
                    width = {3: 4, 10: 8}.get(kind, 8)
                    found.append((self.image_base + page + (entry & 0xFFF), width,
                                  {3: "IMAGE_REL_BASED_HIGHLOW", 10: "IMAGE_REL_BASED_DIR64"}
                                  .get(kind, f"base relocation type {kind}")))
            at += size
        return found

    def function(self, name):
        """The address and the bytes from an exported function to the end of its section: PE
        records no function sizes, so the translator reads up to the first ret."""
        rva = self.named_exports().get(name)
        if rva is None:
            raise Unsupported(f"no exported function {name} in {self.path}")
        address, raw, size = self.section_of(rva)
        return Function(self.path, name, self.image_base + rva,
                        self.data[raw + rva - address:raw + size], False, self.relocations())


def architecture(path):
    """What the file holds code for: "WebAssembly", "x86-64" (ELF or PE) or "AArch64"."""
    with open(path, "rb") as f:
        head = f.read(8)
    if head[:4] == b"\0asm":
        return "WebAssembly"
    if head[:2] == b"MZ":
        return "x86-64"
    if head[:4] == b"\x7fELF" or head == b"!<arch>\n":
        files = elf_files(path)
        machines = {f.machine for f in files}
        if len(machines) == 1 and next(iter(machines)) in ELF_MACHINES:
            return ELF_MACHINES[next(iter(machines))]
        raise Unsupported(f"{path} holds code for machines {sorted(machines)}, not one this "
                          "proof translates")
    raise Unsupported(f"{path} is no file this proof reads")


def exports(path):
    """The names a library, object or archive exports (WebAssembly: translate_wasm.py)."""
    with open(path, "rb") as f:
        pe = f.read(2) == b"MZ"
    if pe:
        return Pe(path).exports()
    return set().union(*[f.exports() for f in elf_files(path)])
