#!/bin/sh
# Runs each test that DEBIAN_TESTS/control lists, as autopkgtest would, in a fresh
# AUTOPKGTEST_TMP; the caller has made the packages it depends on reachable (installed, or
# unpacked with pkg-config and the loader pointed at them).
#   autopkgtest.sh DEBIAN_TESTS
set -eu
tests=$1
names=$(sed -n 's/^Tests: *//p' "$tests/control")
[ -n "$names" ] || { echo "$tests/control lists no test" >&2; exit 1; }
for name in $names; do
    rm -rf "$AUTOPKGTEST_TMP"
    mkdir -p "$AUTOPKGTEST_TMP"
    echo "autopkgtest $name:"
    "$tests/$name"
done
rm -rf "$AUTOPKGTEST_TMP"
