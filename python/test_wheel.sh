#!/bin/sh
# Installs the wheel as a user would, into a fresh virtual environment outside the source tree,
# and runs the package's tests against the installed copy, then the README's Python block.
#   test_wheel.sh PYTHON WHEEL TESTS_DIR WORK_DIR VERSION SOURCE_DIR
# PYTHON is an interpreter with pytest (Debian's python3 and python3-pytest; the environment sees
# its packages). pip installs from the file alone: no index is asked.
set -eu
python=$1 wheel=$2 tests=$3 work=$4
rm -rf "$work"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-cache-dir --disable-pip-version-check \
    --quiet "$wheel"
mkdir -p "$work/run"
cp -r "$tests" "$work/run/tests"
cd "$work/run"
VINTREL_EXPECTED_VERSION=$5 "$work/venv/bin/python" -m pytest -p no:cacheprovider -q tests
"$work/venv/bin/python" "$6/tests/doc_commands.py" snippet "$6" python > readme.py
answer=$("$work/venv/bin/python" readme.py)
[ "$answer" = True ] || { echo "the README's Python block printed '$answer'"; exit 1; }
