"""Gregorian date validity and inclusive date ranges, from the vintrel C library.

    >>> import datetime, vintrel
    >>> vintrel.is_valid_date((29, 2, 2024))
    True
    >>> vintrel.in_range(datetime.date(2024, 3, 15), datetime.date(2024, 1, 1),
    ...                  datetime.date(2024, 2, 29), allow_swap=True)
    True

A date is a ``datetime.date``, a ``(day, month, year)`` tuple or a :class:`Date`. Its fields
are taken as integers (anything ``operator.index`` accepts); one outside the 32-bit range the
library reads makes a date that does not exist, so the answer is ``False``.
"""
import ctypes
import datetime
import operator
import os
import sys
from typing import NamedTuple, Tuple, Union

__all__ = ["Date", "is_valid_date", "in_range", "__version__"]
__version__ = "@VERSION@"


class Date(NamedTuple):
    """A calendar date, day first, as the library's record holds it."""

    day: int
    month: int
    year: int


DateLike = Union[Date, datetime.date, Tuple[int, int, int]]


class _Record(ctypes.Structure):
    _fields_ = [("day", ctypes.c_int32), ("month", ctypes.c_int32), ("year", ctypes.c_int32)]


_library = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    "vintrel.dll" if sys.platform == "win32" else "libvintrel.so.1"))
# Records by value; the results and the flag are one byte each.
_library.is_valid_date.argtypes = [_Record]
_library.is_valid_date.restype = ctypes.c_bool
_library.vintrel.argtypes = [_Record, _Record, _Record, ctypes.c_uint8]
_library.vintrel.restype = ctypes.c_bool

_INT32 = range(-2**31, 2**31)


def _record(value: DateLike, name: str):
    """The library's record for a date, or None for fields no 32-bit record can hold."""
    if isinstance(value, datetime.date):
        fields = (value.day, value.month, value.year)
    elif isinstance(value, tuple) and len(value) == 3:
        fields = value
    else:
        raise TypeError(f"{name} must be a datetime.date, a vintrel.Date or a (day, month, year) "
                        f"tuple, not {type(value).__name__}")
    numbers = []
    for field, number in zip(("day", "month", "year"), fields):
        try:
            numbers.append(operator.index(number))
        except TypeError:
            raise TypeError(f"{name}: {field} must be an integer, not "
                            f"{type(number).__name__}") from None
    # ctypes would wrap a larger integer into the field: 2**32 + 2024 would read as 2024.
    if any(n not in _INT32 for n in numbers):
        return None
    return _Record(*numbers)


def is_valid_date(date: DateLike) -> bool:
    """Whether date exists in the proleptic Gregorian calendar (years 1 to 2147483647)."""
    record = _record(date, "date")
    return record is not None and _library.is_valid_date(record)


def in_range(start: DateLike, end: DateLike, target: DateLike, *, allow_swap: object = False) -> bool:
    """Whether target lies between start and end, both included, all three being valid.

    When start is after end the range is refused (False for every target), or its bounds are
    exchanged if allow_swap is true. allow_swap is any Python truth value.
    """
    records = [_record(value, name)
               for value, name in ((start, "start"), (end, "end"), (target, "target"))]
    if any(r is None for r in records):
        return False
    return _library.vintrel(*records, 1 if allow_swap else 0)
