"""The package runs its own code whatever else the process can see: a stand-in library of the
usual name on LD_LIBRARY_PATH, preloaded, or loaded first through ctypes into the local or the
global scope, answers true to every question, and the package must still answer that 29
February 2023 is no date. Each case runs in a Python of its own, started as this one was
(VINTREL_RUNNER names an emulator's command, whose -E sets the started program's variables)."""
import os
import shlex
import subprocess
import sys

import pytest

STUB = os.environ.get("VINTREL_STUB_LIBRARY")
QUESTION = """
import vintrel
print(vintrel.is_valid_date((29, 2, 2023)), vintrel.in_range((1, 1, 2024), (2, 1, 2024),
      (3, 1, 2024)), list(vintrel.is_valid_date_many(bytearray([29, 2, 23]))))
"""
ANSWER = "False False [0]"
# Loads the stand-in first, in a scope, and shows that it answers true where the package must not.
LOAD_STUB = """
import ctypes, os
class Date(ctypes.Structure):
    _fields_ = [("day", ctypes.c_int32), ("month", ctypes.c_int32), ("year", ctypes.c_int32)]
other = ctypes.CDLL({stub!r}, mode=os.{scope})
other.is_valid_date.restype, other.is_valid_date.argtypes = ctypes.c_bool, [Date]
assert other.is_valid_date(Date(29, 2, 2023)) is True
"""


def run(code, **variables):
    runner = shlex.split(os.environ.get("VINTREL_RUNNER", ""))
    if runner:
        command = runner + [word for k, v in variables.items() for word in ("-E", f"{k}={v}")]
        env = dict(os.environ)
    else:
        command = []
        env = dict(os.environ, **variables)
    result = subprocess.run(command + [sys.executable, "-c", code], capture_output=True,
                            text=True, env=env, timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


@pytest.fixture
def stub():
    if not STUB:
        pytest.skip("VINTREL_STUB_LIBRARY names the stand-in library (the build makes it)")
    return STUB


def test_the_package_answers_alone():
    assert run(QUESTION) == ANSWER


def test_a_library_of_the_usual_name_on_the_library_path_is_not_taken(stub):
    assert run(QUESTION, LD_LIBRARY_PATH=os.path.dirname(stub)) == ANSWER


def test_a_preloaded_library_does_not_answer_for_the_package(stub):
    assert run(QUESTION, LD_PRELOAD=stub) == ANSWER


@pytest.mark.parametrize("scope", ["RTLD_LOCAL", "RTLD_GLOBAL"])
def test_a_library_loaded_first_does_not_answer_for_the_package(stub, scope):
    assert run(LOAD_STUB.format(stub=stub, scope=scope) + QUESTION) == ANSWER


def test_the_stand_in_answers_wrong_where_it_is_taken(stub):
    # Without this the cases above would prove nothing: the stand-in, called, says True.
    assert run(LOAD_STUB.format(stub=stub, scope="RTLD_LOCAL")) == ""
