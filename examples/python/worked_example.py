"""The worked example from Python: the questions of worked_example.c, through ctypes or cffi.

Usage: python3 worked_example.py ctypes|cffi
"""
import os
import subprocess
import sys

LIBRARY = "vintrel.dll" if sys.platform == "win32" else "libvintrel.so.1"
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include", "vintrel.h")


def load_ctypes():
    import ctypes

    class Date(ctypes.Structure):
        _fields_ = [("day", ctypes.c_int32), ("month", ctypes.c_int32), ("year", ctypes.c_int32)]

    lib = ctypes.CDLL(LIBRARY)
    # Without restype ctypes reads a 4-byte int; c_bool is the one-byte result.
    lib.is_valid_date.argtypes = [Date]
    lib.is_valid_date.restype = ctypes.c_bool
    lib.vintrel.argtypes = [Date, Date, Date, ctypes.c_uint8]
    lib.vintrel.restype = ctypes.c_bool
    return (lambda d: lib.is_valid_date(Date(*d)),
            lambda s, e, t, allow_swap: lib.vintrel(Date(*s), Date(*e), Date(*t), allow_swap))


def load_cffi():
    import cffi

    # The header, preprocessed with the export and calling-convention macros defined empty, is
    # plain C that cdef accepts. Its #include lines are left out: cffi knows bool, int32_t and
    # uint8_t already.
    with open(HEADER) as f:
        text = "".join(line for line in f if not line.lstrip().startswith("#include"))
    cc = os.environ.get("CC", "cc")
    declarations = subprocess.run(
        [cc, "-E", "-P", "-DVINTREL_API=", "-DVINTREL_CALL=", "-x", "c", "-"],
        input=text, capture_output=True, text=True, check=True).stdout
    ffi = cffi.FFI()
    ffi.cdef(declarations)
    lib = ffi.dlopen(LIBRARY)
    # A (day, month, year) sequence initialises a Date argument, passed by value.
    return lib.is_valid_date, lib.vintrel


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]


def show(date):
    day, month, year = date
    return f"{day} {MONTHS[month - 1]} {year}"


def main(binding):
    is_valid_date, vintrel = {"ctypes": load_ctypes, "cffi": load_cffi}[binding]()
    start = (15, 3, 2024)  # (day, month, year)
    end = (1, 1, 2024)  # before start
    target = (29, 2, 2024)
    print(f"Is {show(target)} a real date? {'yes' if is_valid_date(target) else 'no'}")
    for allow_swap, how in ((1, "allowing the bounds to be exchanged"), (0, "bounds as given")):
        answer = "yes" if vintrel(start, end, target, allow_swap) else "no"
        print(f"Is {show(target)} within {show(start)} to {show(end)}, {how}? {answer}")


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("ctypes", "cffi"):
        sys.exit(__doc__)
    main(sys.argv[1])
