"""Properties over dates hypothesis draws: the one-date functions against the calendar model
for any Python integers, and the calls over many dates, in any layout, integer type and form of
bound hypothesis picks, against the one-date functions row by row."""
import array

import pytest

hypothesis = pytest.importorskip("hypothesis")
from hypothesis import given, settings, strategies as st  # noqa: E402

import civil_model as model  # noqa: E402
import vintrel  # noqa: E402
from vintrel import Date  # noqa: E402

try:
    import numpy as np
except ImportError:
    np = None

settings.register_profile("vintrel", max_examples=300, deadline=None, database=None,
                          derandomize=True)
settings.load_profile("vintrel")

EDGE = [-2**31, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 2**31 - 1, 2**32 + 2, 2**32 + 29]
EDGE_YEARS = [-2**31, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 2**31 - 1, 2**32 + 2024]
days = st.one_of(st.integers(1, 31), st.sampled_from(EDGE), st.integers(-2**66, 2**66))
months = st.one_of(st.integers(1, 12), st.sampled_from(EDGE), st.integers(-2**66, 2**66))
years = st.one_of(st.integers(1998, 2002), st.integers(1, 2**31 - 1), st.sampled_from(EDGE_YEARS),
                  st.integers(-2**66, 2**66))
dates = st.tuples(days, months, years)
flags = st.one_of(st.booleans(), st.integers(0, 300), st.none())


@given(dates)
def test_validity_is_the_models(date):
    assert vintrel.is_valid_date(date) is model.is_valid(date)
    assert vintrel.is_valid_date(Date(*date)) is model.is_valid(date)


@given(dates, dates, dates, flags)
def test_ranges_are_the_models(start, end, target, flag):
    assert vintrel.in_range(start, end, target, allow_swap=flag) is model.in_range(
        start, end, target, bool(flag))


@given(st.lists(st.tuples(st.integers(1, 28), st.integers(1, 12), st.integers(1, 2**31 - 1)),
                max_size=30))
def test_dates_sort_as_their_days_do(fields):
    ordered = sorted(Date(*f) for f in fields)
    assert [model.day_number(*d) for d in ordered] == sorted(model.day_number(*f) for f in fields)


# The calls over many dates. Codes of array.array, or numpy dtypes, with their ranges.
CODES = {"b": (-2**7, 2**7 - 1), "B": (0, 2**8 - 1), "h": (-2**15, 2**15 - 1),
         "H": (0, 2**16 - 1), "i": (-2**31, 2**31 - 1), "I": (0, 2**32 - 1),
         "q": (-2**63, 2**63 - 1), "Q": (0, 2**64 - 1)}


@st.composite
def laid_out(draw, count=None):
    """(the rows as Python integers, the same rows as the package is handed them)."""
    code = draw(st.sampled_from(sorted(CODES)))
    low, high = CODES[code]
    field = st.one_of(st.integers(max(low, 1), min(high, 31)), st.integers(low, high),
                      st.sampled_from([v for v in EDGE + EDGE_YEARS if low <= v <= high]))
    # A few rows drawn, repeated in a drawn order to as many as cross the loops' edges: drawing
    # a thousand rows each time would take hypothesis most of the run.
    n = draw(st.one_of(st.integers(0, 40), st.integers(500, 1100))) if count is None else count
    drawn = draw(st.lists(st.tuples(field, field, field), min_size=1, max_size=24))
    order = draw(st.randoms(use_true_random=False))
    rows = drawn[:n] + [order.choice(drawn) for _ in range(n - len(drawn[:n]))]
    flat = array.array(code, [f for row in rows for f in row])
    layouts = ["flat", "memoryview"]
    if np is not None:
        layouts += ["C rows", "Fortran rows", "columns", "strided", "reversed", "unaligned"]
    layout = draw(st.sampled_from(layouts))
    if layout == "flat":
        return rows, flat
    if layout == "memoryview":
        return rows, memoryview(flat)
    a = np.array(flat, dtype=np.dtype(code)).reshape(-1, 3)
    if layout == "C rows":
        return rows, a
    if layout == "Fortran rows":
        return rows, np.asfortranarray(a)
    if layout == "columns":
        return rows, (a[:, 0].copy(), a[:, 1], np.asfortranarray(a)[:, 2])
    if layout == "strided":
        wide = np.zeros((n, 5), dtype=a.dtype)
        wide[:, 1:4] = a
        return rows, wide[:, 1:4]
    if layout == "reversed":
        return rows, a[::-1].copy()[::-1]
    raw = bytearray(a.nbytes + 3)
    unaligned = np.ndarray(a.shape, dtype=a.dtype, buffer=raw, offset=3)
    unaligned[...] = a
    return rows, unaligned


def answers(result):
    raw = bytes(memoryview(result).cast("B")) if not isinstance(result, bytearray) else result
    assert set(raw) <= {0, 1}
    return [bool(b) for b in raw]


@given(laid_out())
def test_validity_of_each_row_is_the_one_date_answer(case):
    rows, laid = case
    assert answers(vintrel.is_valid_date_many(laid)) == [vintrel.is_valid_date(r) for r in rows]


@st.composite
def ranges(draw):
    rows, targets = draw(laid_out())
    n = len(rows)
    bounds = []
    for _ in range(2):
        if draw(st.booleans()):
            one = draw(dates)
            form = draw(st.sampled_from(["tuple", "Date", "rows of one"]))
            held = {"tuple": one, "Date": Date(*one)}.get(form)
            if held is None:
                fits = all(-2**63 <= f < 2**63 for f in one)
                held = array.array("q", one) if fits else one
            bounds.append(([one] * n, held))
        else:
            bounds.append(draw(laid_out(count=n)))
    return bounds[0], bounds[1], (rows, targets), draw(flags)


@given(ranges())
def test_ranges_of_each_row_are_the_one_date_answer(case):
    (starts, start), (ends, end), (rows, targets), flag = case
    got = answers(vintrel.in_range_many(start, end, targets, allow_swap=flag))
    assert got == [vintrel.in_range(s, e, t, allow_swap=flag)
                   for s, e, t in zip(starts, ends, rows)]
