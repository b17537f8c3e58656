#!/bin/sh
# Runs bench.py against the wheel installed as a user installs it, in a fresh virtual
# environment, with the plain checks in the same run.
#   run.sh PYTHON WHEEL_LIST WORK [bench.py's options]
set -eu
python=$1 wheel=$(cat "$2") work=$3
shift 3
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --quiet --disable-pip-version-check "$wheel"
cd "$work"
"$work/venv/bin/python" "$(dirname "$0")/bench.py" "$@"
