"""The calls over many dates as numpy and pandas users hold dates: rows of shape (N, 3) in any
memory order and strides, or columns (days, months, years), of every integer type, with every
form of bound, against the one-date functions and the independent calendar model, across the
edges of the loops' blocks and vector lanes; the results' types; and every misuse refused with a
message that names the argument and what is wrong."""
import array
import datetime
import os
import pathlib
import re

import pytest

import civil_model as model
import vintrel
from vintrel import Date

np = pytest.importorskip("numpy")

DTYPES = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64]
# Counts on each side of the vector widths (4, 8, 16, 32 lanes of 32 bits, unrolled), the loops'
# 512-row blocks and the 4096 answers staged at a time for a strided out=.
COUNTS = [0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 511, 512, 513, 1023, 1024,
          1025, 4095, 4096, 4097, 8193]
EDGE = [-2**31, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 127, 128, 255, 256, 2**31 - 1]
EDGE_YEARS = [-2**31, -1, 0, 1, 4, 100, 127, 255, 400, 1900, 2000, 2023, 2024, 2100,
              32767, 65535, 2**31 - 1]


def random_rows(rng, count, low=-2**31, high=2**31 - 1):
    """count dates as an int64 array of shape (count, 3): half plausible (so that ranges
    decide), a quarter from the edges, a quarter any values in [low, high]."""
    plausible = np.stack([rng.integers(1, 32, count), rng.integers(1, 13, count),
                          rng.integers(1998, 2004, count)], axis=1)
    edges = np.stack([rng.choice(EDGE, count), rng.choice(EDGE, count),
                      rng.choice(EDGE_YEARS, count)], axis=1)
    anything = rng.integers(low, high, (count, 3), endpoint=True)
    kind = rng.integers(0, 4, count)[:, None]
    return np.where(kind < 2, plausible, np.where(kind == 2, edges, anything)).astype(np.int64)


def expected_valid(rows):
    return model.valid_rows(np, rows[:, 0], rows[:, 1], rows[:, 2])


def one_date_valid(rows):
    return np.array([vintrel.is_valid_date(tuple(int(f) for f in row)) for row in rows],
                    dtype=bool)


def layouts(rows):
    """The rows, as an array of their own type, in every layout a user may hand over: (name,
    argument) pairs, each holding the same dates."""
    n, dtype = len(rows), rows.dtype
    wide = np.zeros((n, 7), dtype=dtype)
    wide[:, 2:5] = rows
    spaced = np.zeros((2 * n, 3), dtype=dtype)
    spaced[::2] = rows
    backwards = np.ascontiguousarray(rows[::-1])[::-1]
    raw = bytearray(rows.nbytes + 1)
    unaligned = np.ndarray(rows.shape, dtype=dtype, buffer=raw, offset=1)
    unaligned[...] = rows
    fortran = np.asfortranarray(rows)
    yield "C rows", rows
    yield "Fortran rows", fortran
    yield "a column slice of a wider table", wide[:, 2:5]
    yield "every other row", spaced[::2]
    yield "rows read backwards", backwards
    yield "unaligned rows", unaligned
    yield "3N items in one dimension", rows.reshape(-1)
    yield "a memoryview of rows", memoryview(rows)
    yield "columns", tuple(np.ascontiguousarray(rows[:, i]) for i in range(3))
    yield "columns as a list", [np.ascontiguousarray(rows[:, i]) for i in range(3)]
    yield "columns of Fortran rows", (fortran[:, 0], fortran[:, 1], fortran[:, 2])
    yield "strided columns", (rows[:, 0], rows[:, 1], rows[:, 2])
    yield "unaligned columns", (unaligned[:, 0], unaligned[:, 1], unaligned[:, 2])
    yield "columns read backwards", (backwards[:, 0], backwards[:, 1], backwards[:, 2])
    yield "columns of three types", (rows[:, 0].astype(np.int64), rows[:, 1],
                                     np.asfortranarray(rows)[:, 2])
    # Rows of (day, year, month): steps of rows, but the fields in another order.
    shuffled = np.ascontiguousarray(rows[:, [0, 2, 1]])
    yield "columns of a table in another order", (shuffled[:, 0], shuffled[:, 2], shuffled[:, 1])


def exactly_0_or_1(answers, count):
    raw = np.frombuffer(answers, dtype=np.uint8)
    assert len(raw) == count and set(np.unique(raw)) <= {0, 1}, np.unique(raw)
    return raw.astype(bool)


@pytest.fixture(scope="module")
def rng():
    return np.random.default_rng(0x5EED)


def test_the_model_is_the_calendar(rng):
    # The vectorised model against the one-date model, and that against datetime.
    for date, exists in model.datetime_answers((1, 4, 100, 400, 1900, 2000, 2023, 2024, 9999)):
        assert model.is_valid(date) is exists, date
    rows = random_rows(rng, 20000)
    assert (expected_valid(rows) == [model.is_valid(r) for r in rows]).all()
    assert (expected_valid(rows) == one_date_valid(rows)).all()


# The C++ suite's tables, read from its sources: rows of Date literals and answers.
CONSTANTS = {"kMin": -2**31, "kMax": 2**31 - 1, "INT32_MIN": -2**31, "INT32_MAX": 2**31 - 1}
NUMBER = r"\s*(-?\w+(?:\s*\+\s*\w+)*)\s*"
DATE = rf"(?:d\(|\{{){NUMBER},{NUMBER},{NUMBER}[)}}]"


def value(text):
    return sum(CONSTANTS[t] if t in CONSTANTS else int(t) for t in
               (part.strip() for part in text.split("+")))


def suite_source(name):
    root = os.environ.get("VINTREL_SOURCE_DIR")
    if not root:
        pytest.skip("VINTREL_SOURCE_DIR names the source tree whose tables these are")
    return (pathlib.Path(root) / "tests" / "unit" / name).read_text()


def suite_dates():
    calendar = suite_source("calendar_test.cpp")
    found = re.findall(rf"\{{{DATE},\s*(true|false)\}}", calendar)
    assert len(found) >= 20, "the tables of single dates were not found"
    return [((value(d), value(m), value(y)), answer == "true") for d, m, y, answer in found]


def suite_ranges():
    text = suite_source("range_test.cpp")
    found = re.findall(rf'\{{"([^"]+)",\s*{DATE},\s*{DATE},\s*{DATE},\s*(true|false),\s*'
                       r"(true|false)\}", text)
    assert len(found) >= 20, "the tables of ranges were not found"
    return [(tuple(value(v) for v in row[1:4]), tuple(value(v) for v in row[4:7]),
             tuple(value(v) for v in row[7:10]), row[10] == "true", row[11] == "true")
            for row in found]


def test_the_suites_tables_of_single_dates_in_every_layout():
    table = suite_dates()
    rows = np.array([date for date, _ in table], dtype=np.int64)
    want = np.array([answer for _, answer in table])
    assert (expected_valid(rows) == want).all()
    for dtype in (np.int32, np.int64):
        for name, dates in layouts(rows.astype(dtype)):
            got = exactly_0_or_1(vintrel.is_valid_date_many(dates), len(rows))
            assert (got == want).all(), (name, dtype, rows[got != want])


def test_the_suites_tables_of_ranges_with_every_kind_of_bound():
    for start, end, target, flag, want in suite_ranges():
        assert model.in_range(start, end, target, flag) is want
        targets = np.array([target] * 3, dtype=np.int32)
        for low, high in ((start, end), (Date(*start), np.array(end)),
                          (np.array([start] * 3), np.array([end] * 3, dtype=np.int64)),
                          (np.array([start], dtype=np.int64), tuple(np.array([end] * 3).T))):
            got = vintrel.in_range_many(low, high, targets, allow_swap=flag)
            assert list(got) == [want] * 3, (start, end, target, flag, type(low), type(high))


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda t: t.__name__)
def test_validity_of_every_layout_and_integer_type(rng, dtype):
    info = np.iinfo(dtype)
    rows = random_rows(rng, 3000, max(info.min, -2**40), min(info.max, 2**40)).astype(dtype)
    want = expected_valid(rows)
    assert (want == one_date_valid(rows)).all()
    assert 0 < want.sum() < len(rows)
    for name, dates in layouts(rows):
        got = exactly_0_or_1(vintrel.is_valid_date_many(dates), len(rows))
        assert (got == want).all(), (name, rows[got != want][:5])


@pytest.mark.parametrize("count", COUNTS)
def test_every_count_across_vector_and_block_edges(rng, count):
    rows = random_rows(rng, count).astype(np.int32)
    want = expected_valid(rows)
    start, end = np.array((1, 1, 1999), dtype=np.int32), (31, 12, 2002)
    in_range_want = model.in_range_rows(np, start, end, rows.T, False)
    for name, dates in layouts(rows):
        # Room past the N answers holds a mark that must stay: no lane is written past the end.
        room = np.full(count + 40, 7, dtype=np.uint8)
        assert vintrel.is_valid_date_many(dates, out=room[:count]) is not None
        assert (room[:count] == want).all() and (room[count:] == 7).all(), name
        got = vintrel.in_range_many(start, end, dates, out=room[:count])
        assert (got[:count] == in_range_want).all() and (room[count:] == 7).all(), name
        for bounds in ((rows[::-1], rows), ((rows[::-1, 0], rows[::-1, 1], rows[::-1, 2]), end)):
            got = exactly_0_or_1(vintrel.in_range_many(*bounds, dates, allow_swap=True), count)
            low = bounds[0] if isinstance(bounds[0], np.ndarray) else np.stack(bounds[0], 1)
            high = np.broadcast_to(np.array(bounds[1]), rows.shape)
            assert (got == model.in_range_rows(np, low.T, high.T, rows.T, True)).all(), name


def test_fields_beyond_int32_are_no_date_in_every_wide_type():
    # Each would be 29 February 2024 or 2 February 2024 if its value were cut to 32 bits.
    rows = [(29, 2, 2**32 + 2024), (2**32 + 29, 2, 2024), (29, 2**32 + 2, 2024),
            (29, 2, 2024 - 2**32), (2, 2, 2024 + 2**63), (29, 2, 2024)]
    for dtype in (np.int64, np.uint64, np.uint32):
        data = np.array([r for r in rows if all(np.iinfo(dtype).min <= f <= np.iinfo(dtype).max
                                                for f in r)], dtype=dtype)
        want = [row.tolist() == [29, 2, 2024] for row in data]
        for name, dates in layouts(data):
            assert list(vintrel.is_valid_date_many(dates)) == want, (name, dtype)
            assert list(vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), dates)) == want
    assert list(vintrel.is_valid_date_many(np.array([(1, 1, 2**31)], np.uint32))) == [False]


@pytest.mark.parametrize("allow_swap", [False, True])
def test_bounds_in_every_form(rng, allow_swap):
    targets = random_rows(rng, 2000).astype(np.int32)
    starts, ends = random_rows(rng, 2000), random_rows(rng, 2000)
    start, end = (15, 3, 2001), (1, 6, 1999)  # reversed: exchanged only when allowed
    ones = [start, Date(*start), datetime.date(2001, 3, 15), np.array(start, np.int16),
            np.array([start], np.uint32), array.array("q", start), (np.array([15]), [3], (2001,))]
    for one in ones[:-1]:
        want = model.in_range_rows(np, start, end, targets.T, allow_swap)
        got = exactly_0_or_1(vintrel.in_range_many(one, end, targets, allow_swap=allow_swap),
                             len(targets))
        assert (got == want).all(), type(one)
        got = exactly_0_or_1(vintrel.in_range_many(end, one, targets, allow_swap=allow_swap),
                             len(targets))
        assert (got == model.in_range_rows(np, end, start, targets.T, allow_swap)).all()
    for (_, low), (_, high) in zip(layouts(starts), layouts(ends[::-1].copy())):
        want = model.in_range_rows(np, starts.T, ends[::-1].T, targets.T, allow_swap)
        got = exactly_0_or_1(vintrel.in_range_many(low, high, targets, allow_swap=allow_swap),
                             len(targets))
        assert (got == want).all()
        got = vintrel.in_range_many(low, end, targets, allow_swap=allow_swap)
        assert (got == model.in_range_rows(np, starts.T, end, targets.T, allow_swap)).all()
    assert 0 < want.sum() < len(targets)


def test_one_date_bounds_answer_with_the_one_date_function(rng):
    targets = random_rows(rng, 1500)
    for start, end in [((1, 1, 1999), (31, 12, 2002)), ((31, 12, 2002), (1, 1, 1999)),
                       ((29, 2, 2000), (29, 2, 2000)), ((30, 2, 2000), (1, 1, 2003)),
                       ((1, 1, 2**40), (31, 12, 2002)), ((1, 1, 1), (31, 12, 2**31 - 1))]:
        for flag in (False, True):
            want = [vintrel.in_range(start, end, tuple(int(f) for f in t), allow_swap=flag)
                    for t in targets]
            for name, dates in layouts(targets):
                got = vintrel.in_range_many(start, end, dates, allow_swap=flag)
                assert list(got) == want, (start, end, flag, name)


def test_successive_calls_take_their_own_bounds():
    # A bound kept from an earlier call would answer this one wrong.
    targets = np.array([(1, 6, 2000)] * 5 + [(1, 6, 1990)] * 5, dtype=np.int32)
    first = vintrel.in_range_many((1, 1, 2000), (31, 12, 2000), targets)
    second = vintrel.in_range_many((1, 1, 1990), (31, 12, 1990), targets)
    assert list(first) == [True] * 5 + [False] * 5 and list(second) == [False] * 5 + [True] * 5


def test_ten_million_random_rows(rng):
    """10^7 rows, within int32, against the vectorised model (itself held to the one-date
    function on a sample), as C rows, Fortran rows and columns of int32 and int64."""
    count = int(os.environ.get("VINTREL_RANDOM_ROWS", 10**7))
    rows = random_rows(rng, count).astype(np.int32)
    numbers, want = model.days_of(np, rows[:, 0], rows[:, 1], rows[:, 2])
    sample = rng.integers(0, count, 20000)
    assert (want[sample] == one_date_valid(rows[sample])).all()
    low, high = model.day_number(1, 1, 1999), model.day_number(29, 2, 2000)
    want_range = want & (low <= numbers) & (numbers <= high)
    assert 0 < want_range.sum() < want.sum() < count
    wide = rows.astype(np.int64)
    for dates in (rows, np.asfortranarray(rows), tuple(np.ascontiguousarray(rows.T)),
                  tuple(np.ascontiguousarray(wide.T)), wide):
        assert (vintrel.is_valid_date_many(dates) == want).all()
        got = vintrel.in_range_many((29, 2, 2000), (1, 1, 1999), dates, allow_swap=True)
        assert (got == want_range).all()


def test_results_are_numpy_bool_arrays_for_numpy_input_else_bytearrays():
    rows = np.array([(29, 2, 2024), (29, 2, 2023)], dtype=np.int32)
    for dates in (rows, tuple(rows.T), [rows[:, 0], rows[:, 1], rows[:, 2]]):
        got = vintrel.is_valid_date_many(dates)
        assert isinstance(got, np.ndarray) and got.dtype == bool and got.tolist() == [1, 0]
        got = vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), dates)
        assert isinstance(got, np.ndarray) and got.dtype == bool and got.tolist() == [1, 0]
    flat = array.array("i", rows.reshape(-1))
    assert vintrel.is_valid_date_many(flat) == bytearray(b"\x01\x00")
    # A numpy bound makes the answer numpy's too.
    got = vintrel.in_range_many(np.array((1, 1, 2024)), (31, 12, 2024), flat)
    assert isinstance(got, np.ndarray) and got.tolist() == [True, False]
    assert isinstance(vintrel.is_valid_date_many(np.zeros((0, 3), np.int32)), np.ndarray)


def test_out_takes_any_writable_one_byte_buffer():
    rows = np.array([(29, 2, 2024), (29, 2, 2023), (1, 3, 2024)] * 3000, dtype=np.int32)
    want = np.tile([1, 0, 1], 3000).astype(bool)
    n = len(rows)
    room = np.zeros(3 * n, dtype=np.uint8)
    for out in (np.zeros(n, bool), np.zeros(n, np.int8), bytearray(n), room[::3], room[::-2],
                np.zeros((n, 1), np.uint8), np.zeros((2, n), bool)[1], memoryview(room)[1::2],
                array.array("B", bytes(n))):
        assert vintrel.is_valid_date_many(rows, out=out) is out
        assert (np.frombuffer(memoryview(out).tobytes(), np.uint8)[:n] == want).all(), type(out)
    assert (room[::3] != 0).sum() + (room[1::2] != 0).sum() > 0
    # Only the given items are written: the others keep what they held.
    room = np.full(2 * n, 9, dtype=np.uint8)
    vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), rows, out=room[1::2])
    assert (room[::2] == 9).all() and (room[1::2] == want).all()


def test_pandas_columns_and_frames_without_copying():
    pd = pytest.importorskip("pandas")
    rows = np.array([(29, 2, 2024), (29, 2, 2023), (1, 3, 2024), (31, 4, 2024)])
    frame = pd.DataFrame({"day": rows[:, 0], "month": rows[:, 1], "year": rows[:, 2]})
    want = [True, False, True, False]
    matrix = frame[["day", "month", "year"]].to_numpy()
    assert matrix.flags.f_contiguous and not matrix.flags.c_contiguous
    for dates in ((frame.day, frame.month, frame.year), matrix, frame[["day", "month", "year"]],
                  (frame["day"].astype("int16"), frame.month.astype("uint8"), frame.year)):
        assert vintrel.is_valid_date_many(dates).tolist() == want
        assert vintrel.in_range_many((1, 1, 2024), (31, 3, 2024), dates).tolist() == want


def test_a_bound_broadcast_by_numpy_serves_every_row():
    # Step 0 in every field: numpy's view of one date repeated, as targets and as bounds.
    one = np.broadcast_to(np.array([29, 2, 2024], np.int32), (1000, 3))
    targets = np.array([(29, 2, 2024), (1, 3, 2024)] * 500, dtype=np.int32)
    assert vintrel.is_valid_date_many(one).all()
    assert vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), one).all()
    assert vintrel.in_range_many(one, one, targets).tolist() == [True, False] * 500
    assert vintrel.in_range_many(one, (1, 3, 2024), one, allow_swap=True).all()


@pytest.mark.parametrize("call, kind, message", [
    (lambda: vintrel.is_valid_date_many(np.array(["2024-01-01"], dtype="datetime64[D]")),
     TypeError, r"dates must hold integers \(int8 to int64, uint8 to uint64\).*not datetime64"),
    (lambda: vintrel.is_valid_date_many(np.zeros((4, 3))), TypeError,
     "dates must hold integers.*not float64"),
    (lambda: vintrel.is_valid_date_many(np.zeros((4, 3), bool)), TypeError, "not bool"),
    (lambda: vintrel.is_valid_date_many(np.zeros((4, 3), ">i4")), TypeError,
     "in this machine's byte order"),
    (lambda: vintrel.is_valid_date_many(np.zeros((4, 2), np.int32)), ValueError,
     r"dates must be rows of three \(day, month, year\).*not shape \(4, 2\)"),
    (lambda: vintrel.is_valid_date_many(np.zeros((2, 3, 3), np.int32)), ValueError,
     r"not shape \(2, 3, 3\)"),
    (lambda: vintrel.is_valid_date_many(np.zeros(4, np.int32)), ValueError,
     r"N \* 3 items in one dimension, not shape \(4,\)"),
    (lambda: vintrel.is_valid_date_many((np.zeros(3, np.int32), np.zeros(4, np.int32),
                                         np.zeros(3, np.int32))), ValueError,
     "dates: months holds 4 values and days 3"),
    (lambda: vintrel.is_valid_date_many((np.zeros(3), np.zeros(3, np.int32),
                                         np.zeros(3, np.int32))), TypeError,
     "dates: days must hold integers.*not float64"),
    (lambda: vintrel.is_valid_date_many((np.zeros(3, np.int32), np.zeros(3, np.int32),
                                         np.zeros((3, 1), np.int32))), ValueError,
     r"dates: years must be one-dimensional, not shape \(3, 1\)"),
    (lambda: vintrel.in_range_many((1, 1, 1), (1, 1, 1), (np.zeros(3, np.int32),) * 2 +
                                   (np.zeros(2, np.int32),)), ValueError,
     "targets: years holds 2 values and days 3"),
    (lambda: vintrel.in_range_many(np.zeros((2, 3), np.int32), (1, 1, 1), np.zeros((3, 3),
                                   np.int32)), ValueError, "start holds 2 dates and targets 3"),
    (lambda: vintrel.is_valid_date_many(np.zeros((3, 3), np.int32), out=np.zeros(3, np.int32)),
     TypeError, r"out must hold one-byte items \(bool, uint8, int8\), not 4-byte ones \(int32\)"),
    (lambda: vintrel.is_valid_date_many(np.zeros((3, 3), np.int32),
                                        out=np.zeros((3, 4), bool)[:, ::2]), ValueError,
     r"out must be contiguous or one-dimensional, not a strided buffer of shape \(3, 2\)"),
    (lambda: vintrel.is_valid_date_many(np.zeros((5, 3), np.int32),
                                        out=np.zeros(8, bool)[::2]), ValueError,
     "out holds 4 items, fewer than the 5 dates"),
    (lambda: vintrel.is_valid_date_many(np.zeros((3, 3), np.int32), out=[0, 0, 0]), TypeError,
     "out must be a writable buffer of one-byte items"),
])
def test_misuse_names_the_argument_and_the_problem(call, kind, message):
    with pytest.raises(kind, match=message):
        call()


def test_a_read_only_out_is_refused():
    out = np.zeros(3, bool)
    out.setflags(write=False)
    with pytest.raises(TypeError, match="out must be a writable buffer"):
        vintrel.is_valid_date_many(np.zeros((3, 3), np.int32), out=out)
