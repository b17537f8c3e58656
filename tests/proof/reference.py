"""The two answers as the calendar and the contract state them, as bit-vector formulas.

Written from the rules alone, never from the library's code:

- A date is valid when its year is at least 1, its month is 1 to 12 and its day is 1 to the
  month's length. April, June, September and November have 30 days, February 28, or 29 in a leap
  year, and the other months 31. A year is a leap year when 4 divides it and 100 does not, or
  when 400 divides it.
- Dates are ordered by year, then month, then day, each compared as a signed 32-bit number.
- vintrel(start, end, target, flag) is true when all three dates are valid and start <= target
  <= end, where the bounds are exchanged first if start is after end and the flag byte is not 0.

Divisibility is left to three predicates, by25, by100 and by400, applied to a year's 32 bits read
as an unsigned number; only years of 1 or more decide an answer, and for them that number is the
year. The solver knows nothing of them but the lemmas of lemmas.py, which lemmas.c checks for
every 32-bit number.
"""
import re

import z3

by25 = z3.Function("by25", z3.BitVecSort(32), z3.BoolSort())
by100 = z3.Function("by100", z3.BitVecSort(32), z3.BoolSort())
by400 = z3.Function("by400", z3.BitVecSort(32), z3.BoolSort())


class Date:
    def __init__(self, day, month, year):
        self.day, self.month, self.year = day, month, year


def is_leap_year(year):
    by4 = z3.Extract(1, 0, year) == 0
    return z3.Or(z3.And(by4, z3.Not(by100(year))), by400(year))


def days_in_month(month, year):
    thirty = z3.Or(month == 4, month == 6, month == 9, month == 11)
    february = z3.If(is_leap_year(year), z3.BitVecVal(29, 32), z3.BitVecVal(28, 32))
    return z3.If(month == 2, february, z3.If(thirty, z3.BitVecVal(30, 32), z3.BitVecVal(31, 32)))


def is_valid_date(d):
    # Signed comparisons: fields are int32_t.
    return z3.And(d.year >= 1, d.month >= 1, d.month <= 12, d.day >= 1,
                  d.day <= days_in_month(d.month, d.year))


def is_before(a, b):
    return z3.Or(a.year < b.year,
                 z3.And(a.year == b.year,
                        z3.Or(a.month < b.month, z3.And(a.month == b.month, a.day < b.day))))


def vintrel(start, end, target, flag):
    exchange = z3.And(flag != 0, is_before(end, start))
    low = Date(*(z3.If(exchange, e, s) for s, e in
                 ((start.day, end.day), (start.month, end.month), (start.year, end.year))))
    high = Date(*(z3.If(exchange, s, e) for s, e in
                  ((start.day, end.day), (start.month, end.month), (start.year, end.year))))
    return z3.And(is_valid_date(start), is_valid_date(end), is_valid_date(target),
                  z3.Not(is_before(target, low)), z3.Not(is_before(high, target)))


class Signature:
    """An exported function as the header declares it: how many Dates it takes, whether a flag
    byte follows them, and its answer as the rules give it."""

    def __init__(self, records, flag, answer):
        self.records, self.flag, self.answer = records, flag, answer

    def integer_arguments(self, record_words):
        """How many integer argument slots the arguments fill, each Date taking record_words."""
        return self.records * record_words + (1 if self.flag else 0)


# The header's functions, each with its reference. An export without one cannot be proved.
FUNCTIONS = {
    "is_valid_date": Signature(1, False, lambda dates, flag: is_valid_date(dates[0])),
    "vintrel": Signature(3, True, lambda dates, flag: vintrel(*dates, flag)),
}


def header_exports(header):
    """The functions the header declares with VINTREL_API, in its order, read as
    cmake/exports.cmake reads them."""
    names = []
    with open(header) as f:
        for line in f:
            if line.startswith("VINTREL_API "):
                found = re.search(r"VINTREL_CALL ([A-Za-z_][A-Za-z0-9_]*)\(", line)
                if not found:
                    raise ValueError(f"no function name in the header's declaration: {line.strip()}")
                names.append(found.group(1))
    return names
