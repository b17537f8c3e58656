"""Gregorian date validity and inclusive date ranges, from the vintrel C library.

    >>> import array, datetime, vintrel
    >>> vintrel.is_valid_date((29, 2, 2024))
    True
    >>> vintrel.in_range(datetime.date(2024, 3, 15), datetime.date(2024, 1, 1),
    ...                  datetime.date(2024, 2, 29), allow_swap=True)
    True
    >>> bytes(vintrel.is_valid_date_many(array.array("i", [29, 2, 2024, 29, 2, 2023])))
    b'\\x01\\x00'

A date is a ``datetime.date``, a ``(day, month, year)`` tuple or a :class:`Date`. Its fields
are taken as integers (anything ``operator.index`` accepts); one outside the 32-bit range the
library reads makes a date that does not exist, so the answer is ``False``.

The ``_many`` functions answer a whole buffer of dates in one call: int32 or int64 items in rows
of three, such as a numpy array of shape (N, 3) or an ``array.array``, read in place.
"""
from typing import NamedTuple

from ._vintrel import in_range, in_range_many, is_valid_date, is_valid_date_many

__all__ = ["Date", "is_valid_date", "in_range", "is_valid_date_many", "in_range_many",
           "__version__"]
__version__ = "@VERSION@"


class Date(NamedTuple):
    """A calendar date, day first, as the library's record holds it.

    Dates order chronologically among themselves: by year, then month, then day. Against a plain
    tuple a Date compares as the tuple it is.
    """

    day: int
    month: int
    year: int

    def _key(self):
        return (self.year, self.month, self.day)

    def __lt__(self, other):
        return self._key() < other._key() if isinstance(other, Date) else tuple.__lt__(self, other)

    def __le__(self, other):
        return self._key() <= other._key() if isinstance(other, Date) else tuple.__le__(self, other)

    def __gt__(self, other):
        return self._key() > other._key() if isinstance(other, Date) else tuple.__gt__(self, other)

    def __ge__(self, other):
        return self._key() >= other._key() if isinstance(other, Date) else tuple.__ge__(self, other)
