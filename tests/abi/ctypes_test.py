"""The library as Python's ctypes sees it: loaded by path, called with the C ABI's own types.

Usage: python3 ctypes_test.py PATH_TO_LIBRARY
"""
import ctypes
import sys
import unittest

LIBRARY_PATH = sys.argv.pop(1) if len(sys.argv) > 1 else None


class Date(ctypes.Structure):
    _fields_ = [("day", ctypes.c_int32), ("month", ctypes.c_int32), ("year", ctypes.c_int32)]


def load():
    lib = ctypes.CDLL(LIBRARY_PATH)
    # c_bool would turn any flag into 0 or 1 before the call and any result into True or False
    # after it; plain bytes show what really crosses the boundary.
    lib.vintrel.argtypes = [Date, Date, Date, ctypes.c_uint8]
    lib.vintrel.restype = ctypes.c_uint8
    lib.is_valid_date.argtypes = [Date]
    lib.is_valid_date.restype = ctypes.c_uint8
    return lib


class CtypesCaller(unittest.TestCase):
    lib = None

    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def test_layout(self):
        self.assertEqual(ctypes.sizeof(Date), 12)
        self.assertEqual([Date.day.offset, Date.month.offset, Date.year.offset], [0, 4, 8])

    def test_worked_example(self):
        start, end, target = Date(15, 3, 2024), Date(1, 1, 2024), Date(29, 2, 2024)
        self.assertEqual(self.lib.vintrel(start, end, target, 1), 1)
        self.assertEqual(self.lib.vintrel(start, end, target, 0), 0)
        # The caller's records are as they were.
        self.assertEqual((start.day, start.month, start.year), (15, 3, 2024))
        self.assertEqual((end.day, end.month, end.year), (1, 1, 2024))

    def test_validity(self):
        cases = [((29, 2, 2024), 1), ((29, 2, 2023), 0), ((31, 4, 2024), 0), ((1, 1, 0), 0),
                 ((31, 12, 2**31 - 1), 1), ((1, 258, 2024), 0), ((-(2**31), 1, 2024), 0)]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                self.assertEqual(self.lib.is_valid_date(Date(*fields)), expected)

    def test_every_non_zero_flag_byte_allows_the_exchange(self):
        start, end, target = Date(15, 3, 2024), Date(1, 1, 2024), Date(29, 2, 2024)
        for flag in range(256):
            with self.subTest(flag=flag):
                self.assertEqual(self.lib.vintrel(start, end, target, flag), 1 if flag else 0)


if __name__ == "__main__":
    unittest.main(verbosity=1)
