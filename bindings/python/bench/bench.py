"""The package against the check a Python programmer writes without it, in one run on one core.

  python bench.py [--dates N] [--repeat R]

The plain checks: datetime.date(year, month, day) in try/except for validity, and for a range
that on each date, then tuples (year, month, day) compared, exchanged when allowed. Each figure
is the median of R timed passes over the same N mixed dates (most of them valid, the rest
invalid in the usual ways), in nanoseconds per date; each ratio is the median of the package's
time over the plain check's, in passes that alternate, so that both meet the same machine. The array functions are timed per date, over a buffer of
the same dates. Timings are figures, never a test: the machine is shared and its CPU changes.
"""
import argparse
import array
import datetime
import os
import random
import statistics
import time

import vintrel


def plain_is_valid(d):
    day, month, year = d
    try:
        datetime.date(year, month, day)
        return True
    except (ValueError, OverflowError):
        return False


def plain_in_range(start, end, target, allow_swap=False):
    if not (plain_is_valid(start) and plain_is_valid(end) and plain_is_valid(target)):
        return False
    low, high, key = start[::-1], end[::-1], target[::-1]
    if low > high:
        if not allow_swap:
            return False
        low, high = high, low
    return low <= key <= high


def mixed_dates(count, rng):
    dates = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.7:
            dates.append((rng.randint(1, 28), rng.randint(1, 12), rng.randint(1900, 2100)))
        elif kind < 0.8:
            dates.append((29, 2, rng.randint(1900, 2100)))  # leap years and common ones
        elif kind < 0.9:
            dates.append((31, rng.choice([4, 6, 9, 11]), rng.randint(1900, 2100)))
        else:
            dates.append((rng.choice([0, 32]), rng.choice([0, 1, 13]), rng.randint(1900, 2100)))
    return dates


def per_date(run, count):
    began = time.perf_counter_ns()
    run()
    return (time.perf_counter_ns() - began) / count


def compare(package, plain, count, repeat):
    """Median times of the two, and the median of their ratios, timed in alternation so that a
    change of the machine's speed during the run falls on both alike."""
    ours, theirs = [], []
    for _ in range(repeat):
        ours.append(per_date(package, count))
        theirs.append(per_date(plain, count))
    ratio = statistics.median(a / b for a, b in zip(ours, theirs))
    return statistics.median(ours), statistics.median(theirs), ratio


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dates", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=5)
    options = parser.parse_args()
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    rng = random.Random(2024)
    n = options.dates
    dates, starts, ends = mixed_dates(n, rng), mixed_dates(n, rng), mixed_dates(n, rng)
    triples = list(zip(starts, ends, dates))
    flat = lambda ds: array.array("i", [f for d in ds for f in d])
    dates_buffer, starts_buffer, ends_buffer = flat(dates), flat(starts), flat(ends)

    # Both sides give the same answers on these dates, or the comparison means nothing.
    assert [vintrel.is_valid_date(d) for d in dates] == [plain_is_valid(d) for d in dates]
    assert [vintrel.in_range(*t, allow_swap=True) for t in triples] == [
        plain_in_range(*t, allow_swap=True) for t in triples]
    assert list(vintrel.in_range_many(starts_buffer, ends_buffer, dates_buffer)) == [
        int(plain_in_range(*t)) for t in triples]

    valid, in_range = vintrel.is_valid_date, vintrel.in_range
    rows = [
        ("is_valid_date", lambda: [valid(d) for d in dates],
         lambda: [plain_is_valid(d) for d in dates]),
        ("in_range", lambda: [in_range(s, e, t, allow_swap=True) for s, e, t in triples],
         lambda: [plain_in_range(s, e, t, True) for s, e, t in triples]),
        ("is_valid_date_many, per date", lambda: vintrel.is_valid_date_many(dates_buffer),
         lambda: [plain_is_valid(d) for d in dates]),
        ("in_range_many, per date",
         lambda: vintrel.in_range_many(starts_buffer, ends_buffer, dates_buffer, allow_swap=True),
         lambda: [plain_in_range(s, e, t, True) for s, e, t in triples]),
    ]
    print(f"{n} mixed dates, medians of {options.repeat} alternating passes, one core; "
          "ns per date")
    print(f"{'':32} {'vintrel':>9} {'plain':>9} {'ratio':>7}")
    for name, package, plain in rows:
        ours, theirs, ratio = compare(package, plain, n, options.repeat)
        print(f"{name:32} {ours:9.1f} {theirs:9.1f} {ratio:7.3f}x")


main()
