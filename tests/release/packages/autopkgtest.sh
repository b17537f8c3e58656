#!/bin/sh
# Runs each test that DEBIAN_TESTS/control lists, as autopkgtest would: from the source tree
# that holds DEBIAN_TESTS, with a fresh AUTOPKGTEST_TMP; the caller has made the packages it
# depends on reachable (installed, or unpacked with pkg-config, CMake and the loader pointed at
# them).
#   autopkgtest.sh DEBIAN_TESTS
set -eu
tests=$(cd "$1" && pwd)
cd "$tests/../.."

names=$(sed -n 's/^Tests: *//p' "$tests/control")
[ -n "$names" ] || { echo "$tests/control lists no test" >&2; exit 1; }
for name in $names; do
    rm -rf "$AUTOPKGTEST_TMP"
    mkdir -p "$AUTOPKGTEST_TMP"
    echo "autopkgtest $name:"
    "$tests/$name"
done
rm -rf "$AUTOPKGTEST_TMP"
