"""The array functions, as a user with columns of dates calls them: every answer must be the
one-date function's answer for that row, on random and edge dates, for both flags, from every
kind of buffer; and each misuse is refused with a message that names the argument."""
import array
import random

import pytest

import vintrel

EDGE = [-2**31, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 2**31 - 1]
EDGE_YEARS = [-2**31, -1, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 2100, 2**31 - 1]


def sample_dates(count, seed):
    """Random dates, half of them plausible (so that ranges decide), the rest from the edges."""
    rng = random.Random(seed)
    dates = []
    for _ in range(count):
        if rng.random() < 0.5:
            dates.append((rng.randint(1, 31), rng.randint(1, 12), rng.randint(1998, 2003)))
        else:
            dates.append((rng.choice(EDGE), rng.choice(EDGE), rng.choice(EDGE_YEARS)))
    return dates


def flat(dates, code="i"):
    return array.array(code, [field for date in dates for field in date])


DATES = sample_dates(4000, 0x5EED) + [(29, 2, 2024), (29, 2, 2023), (31, 12, 2**31 - 1)]
STARTS = sample_dates(len(DATES), 1)
ENDS = sample_dates(len(DATES), 2)


@pytest.mark.parametrize("code", ["i", "q"])
def test_validity_of_each_row_is_the_one_date_answer(code):
    answers = vintrel.is_valid_date_many(flat(DATES, code))
    assert isinstance(answers, bytearray) and len(answers) == len(DATES)
    assert list(answers) == [int(vintrel.is_valid_date(d)) for d in DATES]
    assert 0 < sum(answers) < len(DATES)


@pytest.mark.parametrize("allow_swap", [False, True])
@pytest.mark.parametrize("code", ["i", "q"])
def test_ranges_of_each_row_are_the_one_date_answer(allow_swap, code):
    got = vintrel.in_range_many(flat(STARTS, code), flat(ENDS, code), flat(DATES, code),
                                allow_swap=allow_swap)
    want = [int(vintrel.in_range(s, e, t, allow_swap=allow_swap))
            for s, e, t in zip(STARTS, ENDS, DATES)]
    assert list(got) == want
    assert 0 < sum(want) < len(want)


@pytest.mark.parametrize("allow_swap", [False, True])
def test_one_date_bounds_serve_every_row(allow_swap):
    start, end = (15, 3, 2000), (1, 6, 1999)  # reversed: exchanged only when allowed
    for bounds in ((start, end), (vintrel.Date(*start), end), (start, flat(ENDS))):
        got = vintrel.in_range_many(*bounds, flat(DATES), allow_swap=allow_swap)
        ends = ENDS if not isinstance(bounds[1], tuple) else [bounds[1]] * len(DATES)
        want = [int(vintrel.in_range(bounds[0], e, t, allow_swap=allow_swap))
                for e, t in zip(ends, DATES)]
        assert list(got) == want


def test_int64_fields_beyond_int32_are_dates_that_do_not_exist():
    # Wrapped to 32 bits, each of these would be 29 February 2024 or 1 January 2024.
    wide = [(29, 2, 2**32 + 2024), (2**32 + 29, 2, 2024), (29, 2**32 + 2, 2024), (1, 1, -2**63),
            (29, 2, 2024)]
    assert list(vintrel.is_valid_date_many(flat(wide, "q"))) == [0, 0, 0, 0, 1]
    bounds = flat([(1, 1, 2024)] * 4 + [(1, 1, 2**32 + 2024)], "q")
    assert list(vintrel.in_range_many(bounds, (31, 12, 2024), flat(wide, "q"),
                                      allow_swap=True)) == [0, 0, 0, 0, 0]


def test_a_one_date_bound_beyond_int32_answers_false_for_every_row():
    assert list(vintrel.in_range_many((1, 1, 2**40), (31, 12, 2024), flat(DATES[:50]))) == [0] * 50


def test_buffers_of_every_shape_are_read_in_place():
    rows = [(29, 2, 2024), (30, 2, 2024), (1, 3, 2024)]
    want = [1, 0, 1]
    two_dimensional = memoryview(flat(rows)).cast("B").cast("i", (3, 3))
    assert list(vintrel.is_valid_date_many(two_dimensional)) == want
    assert list(vintrel.is_valid_date_many(memoryview(flat(rows)))) == want
    assert list(vintrel.is_valid_date_many(flat([]))) == []


def test_answers_go_into_out_when_given():
    out = bytearray(b"\x07" * 5)
    assert vintrel.is_valid_date_many(flat([(29, 2, 2024), (29, 2, 2023)]), out=out) is out
    assert out == b"\x01\x00\x07\x07\x07"  # only the first N bytes are written
    target = array.array("B", [9, 9])
    vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), flat([(29, 2, 2024), (1, 1, 2025)]),
                          out=target)
    assert list(target) == [1, 0]


@pytest.mark.parametrize("call, kind, message", [
    (lambda: vintrel.is_valid_date_many(array.array("d", [1, 1, 2024])), TypeError,
     r"dates must hold integers \(int8 to int64, uint8 to uint64\) in this machine's byte "
     r"order, not format 'd'"),
    (lambda: vintrel.is_valid_date_many(array.array("f", [1, 1, 2024])), TypeError,
     "dates must hold integers"),
    (lambda: vintrel.is_valid_date_many(memoryview(b"\x01" * 3).cast("c")), TypeError,
     "dates must hold integers.*not format 'c'"),
    (lambda: vintrel.is_valid_date_many([(1, 1, 2024)]), TypeError,
     r"dates must be rows of dates \(a numpy array of shape \(N, 3\), an array.array or "
     r"memoryview of 3N integers\) or columns.*not list"),
    (lambda: vintrel.is_valid_date_many((1, 1, 2024)), TypeError, "not tuple"),
    (lambda: vintrel.is_valid_date_many(array.array("i", [1, 1, 2024, 1])), ValueError,
     r"dates must be rows of three.*not shape \(4,\)"),
    (lambda: vintrel.in_range_many(flat(DATES[:2]), (1, 1, 1), flat(DATES[:3])), ValueError,
     "start holds 2 dates and targets 3"),
    (lambda: vintrel.in_range_many((1, 1, 1), flat(DATES[:4]), flat(DATES[:3])), ValueError,
     "end holds 4 dates and targets 3"),
    (lambda: vintrel.in_range_many((1, 1, 1), "2024-01-01", flat(DATES[:3])), TypeError,
     "end must be a datetime.date"),
    (lambda: vintrel.in_range_many((1, 1), (1, 1, 1), flat(DATES[:3])), TypeError,
     "start must be a .day, month, year. tuple of three integers, not a tuple of 2 items"),
    (lambda: vintrel.in_range_many((1, 1, 1), (1, 1, 1), (1, 1, 1)), TypeError,
     "targets must be rows of dates"),
    (lambda: vintrel.is_valid_date_many(flat(DATES[:3]), out=bytearray(2)), ValueError,
     "out holds 2 items, fewer than the 3 dates"),
    (lambda: vintrel.is_valid_date_many(flat(DATES[:3]), out=array.array("i", [0] * 3)),
     TypeError, r"out must hold one-byte items \(bool, uint8, int8\), not 4-byte ones"),
    (lambda: vintrel.is_valid_date_many(flat(DATES[:3]), out=b"\x00" * 3), TypeError,
     "out must be a writable"),
    (lambda: vintrel.in_range_many((1, 1, 1), (1, 1, 1), flat(DATES[:3]), True), TypeError,
     "takes 3 positional arguments"),
    (lambda: vintrel.is_valid_date_many(flat(DATES[:3]), flat(DATES[:3])), TypeError,
     "takes 1 positional argument but 2 were given"),
    (lambda: vintrel.is_valid_date_many(flat(DATES[:3]), outs=bytearray(3)), TypeError,
     "unexpected keyword argument 'outs'"),
    (lambda: vintrel.is_valid_date_many(out=bytearray(3)), TypeError,
     "missing required argument 'dates'"),
])
def test_misuse_is_refused_naming_the_argument(call, kind, message):
    with pytest.raises(kind, match=message):
        call()


@pytest.fixture
def np():
    return pytest.importorskip("numpy")


def test_numpy_columns_of_int32_and_int64_zero_copy(np):
    for dtype in (np.int32, np.int64):
        dates = np.array(DATES, dtype=dtype)
        want = np.array([vintrel.is_valid_date(d) for d in DATES])
        out = np.zeros(len(DATES), dtype=bool)
        assert vintrel.is_valid_date_many(dates, out=out) is out
        assert (out == want).all()
        got = np.frombuffer(vintrel.in_range_many(np.array(STARTS, dtype), np.array(ENDS, dtype),
                                                  dates, allow_swap=True), dtype=np.uint8)
        assert (got == [vintrel.in_range(s, e, t, allow_swap=True)
                        for s, e, t in zip(STARTS, ENDS, DATES)]).all()


def test_numpy_strided_views_are_read_in_place(np):
    every_other = np.array(DATES, dtype=np.int32)[::2]
    assert list(vintrel.is_valid_date_many(every_other)) == [
        vintrel.is_valid_date(d) for d in DATES[::2]]


def test_numpy_float_columns_are_refused(np):
    with pytest.raises(TypeError, match="dates must hold integers .* not float64"):
        vintrel.is_valid_date_many(np.array(DATES, dtype=float))


def test_numpy_shape_must_be_rows_of_three(np):
    with pytest.raises(ValueError, match="dates must be rows of three"):
        vintrel.is_valid_date_many(np.zeros((4, 2), dtype=np.int32))


def test_buffers_past_the_size_that_hands_over_the_gil_answer_alike():
    # Past the size where the loop lets other threads run (test_robustness.py has them run);
    # the answers must not change.
    many = DATES * 3
    assert list(vintrel.is_valid_date_many(flat(many))) == [int(vintrel.is_valid_date(d))
                                                           for d in many]


@pytest.mark.parametrize("code", ["b", "B", "h", "H", "i", "I", "l", "L", "q", "Q"])
def test_every_integer_code_of_array_array(code):
    dates = [(29, 2, 24), (29, 2, 23), (1, 3, 100), (31, 4, 4), (0, 1, 1), (1, 13, 1)]
    want = [int(vintrel.is_valid_date(d)) for d in dates]
    assert want == [1, 0, 1, 0, 0, 0]
    assert list(vintrel.is_valid_date_many(flat(dates, code))) == want
    assert list(vintrel.in_range_many((1, 1, 1), (31, 12, 99), flat(dates, code))) == [
        1, 0, 0, 0, 0, 0]


@pytest.mark.parametrize("count", [1, 2, 511, 512, 513, 4095, 4096, 4097, 9000])
def test_one_row_and_rows_past_each_block_answer_in_place(count):
    dates = (DATES * 3)[:count]
    want = [int(vintrel.is_valid_date(d)) for d in dates]
    assert list(vintrel.is_valid_date_many(flat(dates))) == want
    assert list(vintrel.is_valid_date_many(flat(dates, "q"))) == want
    starts, ends = (STARTS * 3)[:count], (ENDS * 3)[:count]
    assert list(vintrel.in_range_many(flat(starts), flat(ends, "q"), flat(dates),
                                      allow_swap=True)) == [
        int(vintrel.in_range(s, e, t, allow_swap=True)) for s, e, t in zip(starts, ends, dates)]
