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

The ``_many`` functions answer columns of dates in one call, read where they lie: rows (a numpy
array of shape (N, 3) in any memory order, an ``array.array`` of 3N items) or columns (three
arrays: days, months, years), of any integer type; numpy is needed only for what only numpy
reads (a pandas Series or DataFrame).
"""
from typing import NamedTuple

from ._vintrel import in_range, in_range_many, is_valid_date, is_valid_date_many

__all__ = ["Date", "is_valid_date", "in_range", "is_valid_date_many", "in_range_many",
           "__version__"]
__version__ = "@VERSION@"


class Date(NamedTuple):
    """A calendar date, day first, as the library's record holds it.

    Dates order chronologically: by year, then month, then day. They order only among
    themselves: against a plain tuple, whose own order would put the day first, ``<``, ``<=``,
    ``>`` and ``>=`` raise ``TypeError``, so that a list mixing the two never sorts day first.
    Equality and hashing are the tuple's: ``Date(29, 2, 2024) == (29, 2, 2024)``.
    """

    day: int
    month: int
    year: int

    def _key(self, other, operator):
        if not isinstance(other, Date):
            raise TypeError(f"'{operator}' not supported between instances of 'Date' and "
                            f"'{type(other).__name__}': a Date orders only against another Date")
        return (self.year, self.month, self.day), (other.year, other.month, other.day)

    def __lt__(self, other):
        mine, theirs = self._key(other, "<")
        return mine < theirs

    def __le__(self, other):
        mine, theirs = self._key(other, "<=")
        return mine <= theirs

    def __gt__(self, other):
        mine, theirs = self._key(other, ">")
        return mine > theirs

    def __ge__(self, other):
        mine, theirs = self._key(other, ">=")
        return mine >= theirs
