"""The independent model of the calendar that tests/civil_model.hpp describes, in Python: a date
is valid when numbering its day from 1 January of year 1, and mapping that number back to a
date, gives the same date; dates are ordered by their day numbers. It counts days, never tests
divisibility or month lengths. Fields outside int32 are no date. One date at a time in plain
Python, and whole arrays at once with numpy (days_of), checked here against each other and
against facts any calendar shows."""
import datetime

INT32 = (-2**31, 2**31 - 1)
DAYS_BEFORE_MONTH = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365]


def days_before_year(y):
    n = y - 1
    return 365 * n + n // 4 - n // 100 + n // 400


def is_leap(y):
    return days_before_year(y + 1) - days_before_year(y) == 366


def day_number(day, month, year):
    carry = (month - 1) // 12
    y, m = year + carry, month - 12 * carry
    return days_before_year(y) + DAYS_BEFORE_MONTH[m - 1] + (m > 2 and is_leap(y)) + day - 1


def from_day_number(n):
    y = 400 * (n // 146097) + 1
    y += (n - days_before_year(y)) // 366
    while days_before_year(y + 1) <= n:
        y += 1
    day_of_year, leap_day = n - days_before_year(y), int(is_leap(y))
    m = 12
    while DAYS_BEFORE_MONTH[m - 1] + (leap_day if m > 2 else 0) > day_of_year:
        m -= 1
    return day_of_year - DAYS_BEFORE_MONTH[m - 1] - (leap_day if m > 2 else 0) + 1, m, y


def is_valid(date):
    day, month, year = (int(f) for f in date)
    if not all(INT32[0] <= f <= INT32[1] for f in (day, month, year)) or year < 1:
        return False
    return from_day_number(day_number(day, month, year)) == (day, month, year)


def datetime_answers(years):
    """(date, exists) for days 0 to 32 of months 0 to 13 of each year (1 to 9999), as Python's
    datetime says: an oracle that shares nothing with this model either."""
    for year in years:
        for month in range(0, 14):
            for day in range(0, 33):
                try:
                    datetime.date(year, month, day)
                    exists = True
                except ValueError:
                    exists = False
                yield (day, month, year), exists


def in_range(start, end, target, allow_swap):
    if not (is_valid(start) and is_valid(end) and is_valid(target)):
        return False
    low, high = day_number(*start), day_number(*end)
    if low > high:
        if not allow_swap:
            return False
        low, high = high, low
    return low <= day_number(*target) <= high


def days_of(np, days, months, years):
    """The day number of each row, and whether the row is a date, for arrays of any integer
    type: the same round trip, in int64 (every int32 field's day number fits), with a value
    outside int32 no date. The year's search and the month's are unrolled to fixed steps."""
    fields = [np.asarray(a) for a in (days, months, years)]
    inside = np.ones(fields[0].shape, dtype=bool)
    for a in fields:
        if a.dtype.kind == "u":
            inside &= a <= INT32[1]
        else:
            inside &= (a >= INT32[0]) & (a <= INT32[1])
    d, m, y = (np.where(inside, a, 1).astype(np.int64) for a in fields)
    before = np.array(DAYS_BEFORE_MONTH, dtype=np.int64)

    def year_start(y):
        n = y - 1
        return 365 * n + n // 4 - n // 100 + n // 400

    def leap(y):
        return year_start(y + 1) - year_start(y) == 366

    carry = (m - 1) // 12
    y1, m1 = y + carry, m - 12 * carry
    n = year_start(y1) + before[m1 - 1] + ((m1 > 2) & leap(y1)) + d - 1
    back = 400 * (n // 146097) + 1
    back = back + (n - year_start(back)) // 366
    for _ in range(3):  # (n - start) // 366 falls short by at most a few years
        back = back + (year_start(back + 1) <= n)
    day_of_year, leap_day = n - year_start(back), leap(back).astype(np.int64)
    month = np.full(n.shape, 12, dtype=np.int64)
    for _ in range(11):
        month = month - (before[month - 1] + np.where(month > 2, leap_day, 0) > day_of_year)
    day = day_of_year - before[month - 1] - np.where(month > 2, leap_day, 0) + 1
    valid = inside & (y >= 1) & (day == d) & (month == m) & (back == y)
    return n, valid


def valid_rows(np, days, months, years):
    return days_of(np, days, months, years)[1]


def in_range_rows(np, start, end, targets, allow_swap):
    """in_range for each row; start, end and targets are (days, months, years) of arrays or of
    one date's fields, which broadcast."""
    (low, low_ok), (high, high_ok), (at, at_ok) = (days_of(np, *f) for f in (start, end, targets))
    reversed_ = low > high
    low, high = np.where(reversed_ & allow_swap, high, low), np.where(reversed_ & allow_swap,
                                                                       low, high)
    return (low_ok & high_ok & at_ok & (~reversed_ | bool(allow_swap)) & (low <= at)
            & (at <= high))


# Facts any calendar shows, so that a fault in the model cannot hide a fault of the library's.
FACTS = [
    day_number(1, 1, 1) == 0, day_number(1, 1, 1970) == 719162,
    day_number(1, 3, 2000) - day_number(28, 2, 2000) == 2,
    day_number(1, 3, 1900) - day_number(28, 2, 1900) == 1, days_before_year(401) == 146097,
    is_valid((31, 12, 2**31 - 1)), not is_valid((29, 2, 2**31 - 1)), not is_valid((31, 4, 2024)),
    day_number(15, 3, 2024) == datetime.date(2024, 3, 15).toordinal() - 1,
]
if not all(FACTS):
    raise AssertionError("the calendar model contradicts the calendar")
