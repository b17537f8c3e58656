#!/bin/sh
# Installs the packed package as a user would, into an empty folder outside the source tree, and
# runs the package's tests there with node's own runner. No registry is asked: koffi, the one
# dependency, was fetched beside the package's sources by tools/install-requirements, and npm
# installs offline with it already in place.
# The README's Node.js block runs there too.
#   test_package.sh TARBALL KOFFI_DIR TESTS_DIR WORK_DIR SOURCE_DIR
set -eu
tarball=$1 koffi=$2 tests=$3 work=$4
rm -rf "$work"
mkdir -p "$work/node_modules"
cp -r "$koffi" "$work/node_modules/koffi"
cd "$work"
echo '{ "name": "vintrel-user", "private": true }' > package.json
npm install --offline --no-audit --no-fund --no-package-lock --loglevel=error "$tarball"
cp -r "$tests" test
node --test test/
python3 "$5/tests/doc_commands.py" snippet "$5" js > readme.js
answer=$(node readme.js)
[ "$answer" = true ] || { echo "the README's Node.js block printed '$answer'"; exit 1; }
