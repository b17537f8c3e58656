"""The package against the check a Python programmer writes without it, in one run on one core.

  python bench.py [--dates N] [--repeat R] [--columns N] [--columns-repeat R]
                  [--dask-rows N] [--workers 1,2,4]

The plain checks: datetime.date(year, month, day) in try/except for validity, and for a range
that on each date, then tuples (year, month, day) compared, exchanged when allowed. Each figure
is the median of R timed passes over the same N mixed dates (most of them valid, the rest
invalid in the usual ways), in nanoseconds per date; each ratio is the median of the package's
time over the plain check's, in passes that alternate, so that both meet the same machine.

With numpy, the calls over many dates are timed over the same mixed dates held as numpy holds
them (C-ordered int32 rows, int32 columns, Fortran-ordered int32 rows as pandas' to_numpy()
gives them, int64 columns), answers into an array made once, against two contenders in the
same alternating passes: np.copyto of the same input into an array like it (the floor: reading
the dates once), and the vectorised check a numpy user writes (whose answers must agree). With
dask and distributed, rows per second of map_partitions over a Dask DataFrame held in the
workers' memory, on clusters of 1, 2 and 4 worker processes, each on all the machine's cores.
Timings are figures, never a test: the machine is shared and its CPU changes.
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


def numpy_valid(np, days, months, years):
    """The check a numpy user writes: the leap rule, a table of month lengths."""
    leap = (years % 4 == 0) & ((years % 100 != 0) | (years % 400 == 0))
    lengths = np.array([0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31])
    month_ok = (months >= 1) & (months <= 12)
    length = lengths[np.where(month_ok, months, 0)] + ((months == 2) & leap)
    return month_ok & (days >= 1) & (days <= length) & (years >= 1)


def numpy_in_range(np, days, months, years, start, end):
    """With fixed bounds: valid, and the key year * 10000 + month * 100 + day between theirs."""
    key = (years.astype(np.int64) * 100 + months) * 100 + days
    low, high = ((y * 100 + m) * 100 + d for d, m, y in (start, end))
    return numpy_valid(np, days, months, years) & (key >= low) & (key <= high)


def alternate(runs, repeat):
    """Median times, per date, of each run, timed in alternating passes; and the median of each
    one's ratio to the first's in the same pass."""
    times = [[] for _ in runs]
    for _ in range(repeat):
        for i, (run, count) in enumerate(runs):
            times[i].append(per_date(run, count))
    medians = [statistics.median(t) for t in times]
    ratios = [statistics.median(a / b for a, b in zip(t, times[0])) for t in times]
    return medians, ratios


def columns_rows(np, count, repeat, rng):
    """The calls over many dates against the copy and the numpy check, for each layout."""
    rows = np.array(mixed_dates(count, rng), dtype=np.int32)
    start, end = (1, 1, 1950), (31, 12, 2050)
    layouts = [
        ("C-ordered int32 rows", rows, (rows[:, 0], rows[:, 1], rows[:, 2])),
        ("int32 columns", tuple(np.ascontiguousarray(rows.T)), None),
        ("Fortran-ordered int32 rows", np.asfortranarray(rows), None),
        ("int64 columns", tuple(np.ascontiguousarray(rows.T.astype(np.int64))), None),
    ]
    print(f"\n{count} dates, numpy, medians of {repeat} alternating passes, one core; ns per "
          "date, and each time over np.copyto's of the same input")
    print(f"{'':50} {'copyto':>7} {'vintrel':>14} {'numpy check':>16}")
    out = np.empty(count, dtype=bool)
    for name, dates, _ in layouts:
        fields = dates if isinstance(dates, tuple) else (dates[:, 0], dates[:, 1], dates[:, 2])
        copies = [np.empty_like(f) for f in fields] if isinstance(dates, tuple) else \
            [np.empty_like(dates)]
        sources = fields if isinstance(dates, tuple) else [dates]

        def copy():
            for target, source in zip(copies, sources):
                np.copyto(target, source)
        # The contenders answer alike, or the comparison means nothing.
        assert (vintrel.is_valid_date_many(dates) == numpy_valid(np, *fields)).all()
        assert (vintrel.in_range_many(start, end, dates) ==
                numpy_in_range(np, *fields, start, end)).all()
        for question, ours, theirs in (
                ("validity", lambda: vintrel.is_valid_date_many(dates, out=out),
                 lambda: numpy_valid(np, *fields)),
                ("ranges, fixed bounds", lambda: vintrel.in_range_many(start, end, dates, out=out),
                 lambda: numpy_in_range(np, *fields, start, end))):
            (floor, mine, plain), (_, ratio, plain_ratio) = alternate(
                [(copy, count), (ours, count), (theirs, count)], repeat)
            print(f"{name + ', ' + question:50} {floor:7.2f} {mine:7.2f} {ratio:5.2f}x "
                  f"{plain:8.2f} {plain_ratio:5.1f}x")


def dask_rows(np, rows, workers, cores):
    """Rows per second of map_partitions on clusters of each size, the frame persisted in the
    workers' memory first, the best of three computes."""
    import dask.dataframe as dd
    import distributed
    import pandas as pd

    rng = np.random.default_rng(4)
    frame = pd.DataFrame(np.array(mixed_dates(min(rows, 100_000), random.Random(4)))[
        rng.integers(0, min(rows, 100_000), rows)], columns=["day", "month", "year"])
    print(f"\nDask: {rows} rows in {max(workers) * 4} partitions, map_partitions of the columns "
          "call; rows per second, best of 3")

    def valid(part):
        return pd.Series(vintrel.is_valid_date_many((part.day, part.month, part.year)),
                         index=part.index)

    os.sched_setaffinity(0, cores) if hasattr(os, "sched_setaffinity") else None
    for n in workers:
        with distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=50) as cluster, \
                distributed.Client(cluster) as client:
            dates = client.persist(dd.from_pandas(frame, npartitions=max(workers) * 4))
            distributed.wait(dates)
            best = float("inf")
            for _ in range(3):
                began = time.perf_counter()
                total = int(dates.map_partitions(valid, meta=(None, bool)).sum().compute())
                best = min(best, time.perf_counter() - began)
            assert total == int(valid(frame).sum())
            print(f"  {n} worker{'s' if n > 1 else ' '}: {rows / best:14,.0f} rows/s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dates", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--columns", type=int, default=1_000_000)
    parser.add_argument("--columns-repeat", type=int, default=11)
    parser.add_argument("--dask-rows", type=int, default=4_000_000)
    parser.add_argument("--workers", default="1,2,4")
    options = parser.parse_args()
    cores = os.sched_getaffinity(0) if hasattr(os, "sched_setaffinity") else None
    if cores:
        os.sched_setaffinity(0, {min(cores)})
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

    try:
        import numpy as np
    except ImportError:
        print("numpy cannot be imported: no figures for numpy's arrays")
        return
    columns_rows(np, options.columns, options.columns_repeat, rng)
    try:
        import dask.dataframe  # noqa: F401
        import distributed  # noqa: F401
    except ImportError:
        print("dask or distributed cannot be imported: no figures for Dask")
        return
    dask_rows(np, options.dask_rows, [int(w) for w in options.workers.split(",")], cores)


# Dask's worker processes import this file again: only the program itself runs the benchmark.
if __name__ == "__main__":
    main()
