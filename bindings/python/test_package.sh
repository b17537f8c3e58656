#!/bin/sh
# Installs the Python package as a user would, into a fresh virtual environment outside the
# source tree, and runs the package's tests against the installed copy, then the README's
# Python block. pip asks no index.
#   test_package.sh PYTHON wheel WHEEL_LIST WORK VERSION SOURCE_DIR [VALGRIND]
#   test_package.sh PYTHON sdist SDIST WORK VERSION SOURCE_DIR
# WHEEL_LIST is a file holding the wheel's path. For an sdist, pip first builds a wheel from it
# with Debian's setuptools, as a user on a platform without a wheel would. PYTHON is the
# interpreter command, with pytest (its packages are seen from the environment); its words
# before the last, such as an emulator and its options, also run the environment's Python, and
# PIP_WHEEL then names the pip wheel that runs pip there. With VALGRIND, the tests of the
# extension's own code run under its memcheck instead (Python allocating with malloc, so that
# memcheck sees every block; fewer random rows; the cases that only time or count left out).
set -eu
python=$1 kind=$2 file=$3 work=$4 version=$5 source=$6 valgrind=${7:-}
runner=$(echo "$python" | awk '{ NF--; print }')
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
venv_python="$runner $work/venv/bin/python"
if [ -z "${PIP_WHEEL:-}" ]; then
    $python -m venv --system-site-packages "$work/venv"
    pip="$venv_python -m pip"
else
    # Under an emulator the environment's Python cannot start another Python (ensurepip does):
    # pip runs from its own wheel (PIP_WHEEL, as ensurepip ships it) in the environment instead.
    $python -m venv --without-pip --system-site-packages "$work/venv"
    pip="$venv_python $PIP_WHEEL/pip"
fi
pip="$pip --disable-pip-version-check --no-cache-dir --quiet"
if [ "$kind" = sdist ]; then
    $pip wheel --no-index --no-build-isolation --no-deps --wheel-dir "$work/built" "$file"
    wheel=$(ls "$work/built/"*.whl)
else
    wheel=$(cat "$file")
fi
echo "installing $(basename "$wheel")"
$pip install --no-index "$wheel"
mkdir -p "$work/run"
cp -r "$source/bindings/python/tests" "$work/run/tests"
cd "$work/run"
# The tests read the C++ suite's tables from the source, and start Pythons of their own as this
# one is started (through the emulator, if any).
export VINTREL_EXPECTED_VERSION=$version VINTREL_SOURCE_DIR=$source VINTREL_RUNNER=$runner
if [ -n "$valgrind" ]; then
    PYTHONMALLOC=malloc VINTREL_RANDOM_ROWS=20000 "$valgrind" --tool=memcheck --quiet \
        --error-exitcode=99 --suppressions=tests/valgrind.supp \
        $venv_python -m pytest -p no:cacheprovider -q -rs tests/test_many.py \
        tests/test_vintrel.py tests/test_columns.py tests/test_robustness.py \
        -k "not ten_million and not other_threads_run and not leave_no_memory and not model_is \
            and not one_date_bounds_answer and not pandas and not integer_type and not 8193 \
            and not 4095 and not 1023 and not 511"
    exit
fi
$venv_python -m pytest -p no:cacheprovider -q -rs tests
python3 "$source/tests/docs/doc_commands.py" snippet "$source" python > readme.py
answer=$($venv_python readme.py)
[ "$answer" = True ] || { echo "the README's Python block printed '$answer'"; exit 1; }
