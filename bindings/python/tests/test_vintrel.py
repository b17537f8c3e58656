"""The installed vintrel package, as a user calls it. Python's own datetime is the oracle for
years 1 to 9999; the library's own range beyond that is checked in the library's suite."""
import datetime
import importlib.metadata
import itertools
import os
import pathlib
import re
import subprocess

import pytest

import civil_model
import vintrel
from vintrel import Date


def test_worked_example():
    late, early, between = (15, 3, 2024), (1, 1, 2024), (29, 2, 2024)
    assert vintrel.is_valid_date(between)
    assert vintrel.in_range(late, early, between, allow_swap=True)
    assert not vintrel.in_range(late, early, between)
    assert vintrel.in_range(early, late, between)


@pytest.mark.parametrize("day, month, year, valid", [
    (29, 2, 2024, True), (29, 2, 2023, False), (29, 2, 1900, False), (29, 2, 2000, True),
    (31, 4, 2024, False), (30, 4, 2024, True), (31, 12, 2147483647, True), (1, 1, 1, True),
    (1, 1, 0, False), (1, 1, -1, False), (0, 1, 2024, False), (1, 0, 2024, False),
    (1, 13, 2024, False), (32, 1, 2024, False), (-2**31, -2**31, -2**31, False),
])
def test_calendar_edges(day, month, year, valid):
    assert vintrel.is_valid_date((day, month, year)) is valid
    assert vintrel.is_valid_date(Date(day, month, year)) is valid


def test_every_day_of_years_at_each_leap_rule_agrees_with_datetime():
    for date, exists in civil_model.datetime_answers((1, 4, 100, 1600, 1900, 2000, 2023, 2024,
                                                      2100, 9999)):
        assert vintrel.is_valid_date(date) is exists, date


def test_ranges_agree_with_datetime_ordering():
    days = [datetime.date(2024, 1, 1) + datetime.timedelta(days=n) for n in range(0, 70, 7)]
    for start, end, target in itertools.product(days, repeat=3):
        for allow_swap in (False, True):
            low, high = (end, start) if allow_swap and start > end else (start, end)
            assert vintrel.in_range(start, end, target, allow_swap=allow_swap) is (
                low <= target <= high)


def test_dates_from_datetime_and_date_type_alike():
    assert vintrel.in_range(datetime.date(2024, 1, 1), Date(15, 3, 2024), (29, 2, 2024))
    assert vintrel.is_valid_date(datetime.date.max) and vintrel.is_valid_date(datetime.date.min)


@pytest.mark.parametrize("date", [
    (29, 2, 2**32 + 2024),   # ctypes alone would read year 2024
    (2**32 + 1, 1, 2024),    # ... day 1
    (1, 2**32 + 1, 2024),    # ... month 1
    (29, 2**32 + 2, 2024),   # ... February of a leap year
    (2**32 + 29, 2, 2024), (29, 2, 2024 - 2**32), (29, 2, 2024 + 2**64),
    (1, 1, 2**31), (1, 1, -2**31 - 1), (1, 1, 10**30),
])
def test_integers_beyond_32_bits_are_dates_that_do_not_exist(date):
    assert vintrel.is_valid_date(date) is False
    assert vintrel.in_range(date, date, date, allow_swap=True) is False
    assert vintrel.in_range((1, 1, 2024), (31, 12, 2024), date) is False


@pytest.mark.parametrize("flag, exchanged", [
    (256, True), (2**64, True), (0.5, True), ("yes", True), ([0], True),
    (0, False), (None, False), ("", False), ([], False),
])
def test_allow_swap_is_any_truth_value(flag, exchanged):
    assert vintrel.in_range((15, 3, 2024), (1, 1, 2024), (29, 2, 2024), allow_swap=flag) is exchanged


def test_integer_like_fields_are_taken():
    class Year:
        def __index__(self):
            return 2024
    assert vintrel.is_valid_date((29, 2, Year()))
    assert vintrel.is_valid_date((True, True, 1))  # bool is an int: 1 January of year 1


@pytest.mark.parametrize("call, names", [
    (lambda: vintrel.is_valid_date("2024-02-29"), "date must be"),
    (lambda: vintrel.is_valid_date((29, 2)),
     r"date must be a \(day, month, year\) tuple of three integers, not a tuple of 2 items"),
    (lambda: vintrel.is_valid_date((29, 2, 2024, 0)), "not a tuple of 4 items"),
    (lambda: vintrel.is_valid_date(vintrel.Date(29, 2, 2024) + (1,)), "not a tuple of 4 items"),
    (lambda: vintrel.is_valid_date(()), "not a tuple of 0 items"),
    (lambda: vintrel.in_range((1, 1, 2024), (1, 1, 2024, 1), (1, 1, 2024)),
     "end must be a .day, month, year. tuple of three integers, not a tuple of 4"),
    (lambda: vintrel.is_valid_date([29, 2, 2024]), "date must be"),
    (lambda: vintrel.is_valid_date((29.0, 2, 2024)), "date: day must be an integer"),
    (lambda: vintrel.is_valid_date((29, "2", 2024)), "date: month must be an integer"),
    (lambda: vintrel.in_range((1, 1, 2024), None, (1, 1, 2024)), "end must be"),
    (lambda: vintrel.in_range((1, 1, 2024), (1, 1, 2024), (1, 1, 2024.5)),
     "target: year must be an integer"),
])
def test_wrong_types_raise_type_error_naming_the_argument(call, names):
    with pytest.raises(TypeError, match=names):
        call()


def test_allow_swap_is_keyword_only():
    with pytest.raises(TypeError, match="takes 3 positional arguments but 4 were given"):
        vintrel.in_range((1, 1, 2024), (1, 1, 2024), (1, 1, 2024), True)


@pytest.mark.parametrize("call, message", [
    (lambda: vintrel.in_range((1, 1, 2024), (1, 1, 2024)), "missing required argument 'target'"),
    (lambda: vintrel.in_range((1, 1, 2024), (1, 1, 2024), (1, 1, 2024), allowswap=True),
     "unexpected keyword argument 'allowswap'"),
    (lambda: vintrel.in_range((1, 1, 2024), (1, 1, 2024), (1, 1, 2024), start=(1, 1, 2024)),
     "multiple values for argument 'start'"),
    (lambda: vintrel.is_valid_date(), "missing required argument 'date'"),
    (lambda: vintrel.is_valid_date(x=1), "unexpected keyword argument 'x'"),
    (lambda: vintrel.is_valid_date(date=(1, 1, 1), x=1), "unexpected keyword argument 'x'"),
    (lambda: vintrel.in_range((1, 1, 1), (1, 1, 1), (1, 1, 1), allow_swap=1, x=1),
     "unexpected keyword argument 'x'"),
    (lambda: vintrel.is_valid_date((1, 1, 1), (1, 1, 1)), "takes 1 positional argument but 2"),
])
def test_arguments_are_bound_as_a_def_would(call, message):
    with pytest.raises(TypeError, match=message):
        call()


def test_arguments_may_come_by_keyword():
    assert vintrel.is_valid_date(date=(29, 2, 2024))
    assert vintrel.in_range(target=(29, 2, 2024), end=(1, 1, 2024), start=(15, 3, 2024),
                            allow_swap=True)


def test_date_orders_chronologically():
    dates = [Date(1, 1, 2025), Date(31, 12, 2024), Date(29, 2, 2024), Date(1, 3, 2024),
             Date(2, 1, 2024)]
    assert sorted(dates) == [Date(2, 1, 2024), Date(29, 2, 2024), Date(1, 3, 2024),
                             Date(31, 12, 2024), Date(1, 1, 2025)]
    assert sorted(dates, reverse=True) == sorted(dates)[::-1]
    assert max(dates) == Date(1, 1, 2025) and min(dates) == Date(2, 1, 2024)
    # Each operator, on pairs that differ in the year only, the month only, the day only, and
    # on equal dates: day-first order would answer each of the first three the other way.
    for early, late in [(Date(31, 12, 2023), Date(1, 1, 2024)), (Date(31, 1, 2024),
                                                                 Date(1, 2, 2024)),
                        (Date(1, 2, 2024), Date(2, 2, 2024))]:
        assert early < late and early <= late and late > early and late >= early
        assert not (late < early or late <= early or early > late or early >= late)
    same = Date(29, 2, 2024)
    assert same <= Date(29, 2, 2024) and same >= Date(29, 2, 2024)
    assert not (same < Date(29, 2, 2024) or same > Date(29, 2, 2024))
    # Still the tuple it is, equal to its fields and usable wherever a date is asked for.
    assert Date(29, 2, 2024) == (29, 2, 2024) and hash(Date(29, 2, 2024)) == hash((29, 2, 2024))
    assert Date(29, 2, 2024) != (2024, 2, 29) and {Date(1, 2, 3): 1}[(1, 2, 3)] == 1


@pytest.mark.parametrize("compare", [
    lambda a, b: a < b, lambda a, b: a <= b, lambda a, b: a > b, lambda a, b: a >= b,
])
@pytest.mark.parametrize("other", [(2, 1, 2024), [2, 1, 2024], datetime.date(2024, 1, 2), 5,
                                   "2024-01-02"])
def test_date_refuses_to_order_against_anything_else(compare, other):
    # Against a plain tuple, whose order is day first, no answer would sort a mixed list right.
    with pytest.raises(TypeError, match="Date"):
        compare(Date(1, 1, 2025), other)
    with pytest.raises(TypeError):
        compare(other, Date(1, 1, 2025))
    with pytest.raises(TypeError):
        sorted([Date(1, 1, 2025), other])


def test_the_public_names_are_exactly_these():
    assert sorted(vintrel.__all__) == sorted(["Date", "is_valid_date", "in_range",
                                              "is_valid_date_many", "in_range_many",
                                              "__version__"])
    for name in vintrel.__all__:
        assert hasattr(vintrel, name), name
    namespace = {}
    exec("from vintrel import *", namespace)
    assert set(namespace) - {"__builtins__"} == set(vintrel.__all__)


def test_datetime_subclasses_are_dates():
    moment = datetime.datetime(2024, 2, 29, 23, 59)
    assert vintrel.is_valid_date(moment)
    assert vintrel.in_range((1, 1, 2024), (29, 2, 2024), moment)


class Broken(Exception):
    pass


class BrokenIndex:
    def __index__(self):
        raise Broken("broken")


class BrokenDate(datetime.date):
    @property
    def month(self):
        raise Broken("no month")


class BrokenTruth:
    def __bool__(self):
        raise Broken("no truth")


@pytest.mark.parametrize("call", [
    lambda: vintrel.is_valid_date((1, 1, BrokenIndex())),
    lambda: vintrel.is_valid_date((BrokenIndex(), 1, 2**40)),
    lambda: vintrel.is_valid_date(BrokenDate(2024, 1, 1)),
    lambda: vintrel.in_range((1, 1, 1), (1, 1, BrokenIndex()), (1, 1, 1)),
    lambda: vintrel.in_range((1, 1, 1), (1, 1, 1), BrokenDate(2024, 1, 1)),
    lambda: vintrel.in_range((1, 1, 1), (1, 1, 1), (1, 1, 1), allow_swap=BrokenTruth()),
    lambda: vintrel.in_range_many((1, BrokenIndex(), 1), (1, 1, 1), bytearray(3)),
    lambda: vintrel.in_range_many((1, 1, 1), BrokenDate(2024, 1, 1), bytearray(3)),
    lambda: vintrel.in_range_many((1, 1, 1), (1, 1, 1), bytearray(3), allow_swap=BrokenTruth()),
])
def test_the_callers_own_exceptions_propagate(call):
    with pytest.raises(Broken):
        call()


def test_version_is_the_librarys_and_hints_are_shipped():
    assert vintrel.__version__ == os.environ["VINTREL_EXPECTED_VERSION"]
    assert (pathlib.Path(vintrel.__file__).parent / "py.typed").exists()


def best_variant(package):
    """The glibc-hwcaps folder of the package that the loader should take on this CPU: the
    first of its own order of priority that the CPU runs (ld.so --help says which) and that the
    package ships; None for the baseline library."""
    loader = pathlib.Path("/lib64/ld-linux-x86-64.so.2")
    shipped = {p.name for p in (package / "glibc-hwcaps").glob("*")}
    if not shipped or not loader.exists():
        return None
    said = subprocess.run([str(loader), "--help"], capture_output=True, text=True).stdout
    for level in re.findall(r"^\s+(\S+) \(supported, searched\)$", said, re.MULTILINE):
        if level in shipped:
            return level
    return None


def test_the_wheels_own_library_is_the_one_loaded():
    package = pathlib.Path(vintrel.__file__).parent
    own = [p.name for p in package.glob("libvintrel-*.so.1")]
    if not own:
        pytest.skip("a build from the source distribution compiles the library in")
    assert len(own) == 1 and re.fullmatch(r"libvintrel-[0-9a-f]{8}\.so\.1", own[0]), own
    maps = pathlib.Path("/proc/self/maps").read_text().splitlines()
    loaded = {line.split()[-1] for line in maps if line.endswith(".so.1") and "libvintrel" in line}
    assert len(loaded) == 1, loaded
    path = pathlib.Path(loaded.pop()).resolve()
    assert path.name == own[0]
    level = best_variant(package)
    expected = package / "glibc-hwcaps" / level if level else package
    assert path.parent == expected.resolve(), (path, expected)


def test_metadata_names_the_licence_the_python_and_the_readme():
    meta = importlib.metadata.metadata("vintrel")
    assert meta["Name"] == "vintrel" and meta["License"] == "MIT"
    assert meta["Requires-Python"] == ">=3.8"
    assert "vintrel for Python" in meta.get_payload()
    assert not [value for _, value in meta.items() if "://" in value]  # no URL, placeholder or not
    files = {str(f) for f in importlib.metadata.files("vintrel")}
    assert any(f.endswith(".dist-info/LICENSE") for f in files)
