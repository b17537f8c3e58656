#!/bin/sh
# Installs the Python package as a user would, into a fresh virtual environment outside the
# source tree, and runs the package's tests against the installed copy, then the README's
# Python block. pip asks no index.
#   test_package.sh PYTHON wheel WHEEL_LIST WORK VERSION SOURCE_DIR
#   test_package.sh PYTHON sdist SDIST WORK VERSION SOURCE_DIR
# WHEEL_LIST is a file holding the wheel's path. For an sdist, pip first builds a wheel from it
# with Debian's setuptools, as a user on a platform without a wheel would. PYTHON is the
# interpreter command, with pytest (its packages are seen from the environment); its words
# before the last, such as an emulator and its options, also run the environment's Python, and
# PIP_WHEEL then names the pip wheel that runs pip there.
set -eu
python=$1 kind=$2 file=$3 work=$4 version=$5 source=$6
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
VINTREL_EXPECTED_VERSION=$version VINTREL_SOURCE_DIR=$source VINTREL_RUNNER=$runner \
    $venv_python -m pytest -p no:cacheprovider -q -rs tests
python3 "$source/tests/docs/doc_commands.py" snippet "$source" python > readme.py
answer=$($venv_python readme.py)
[ "$answer" = True ] || { echo "the README's Python block printed '$answer'"; exit 1; }
