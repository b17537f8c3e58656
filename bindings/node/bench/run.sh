#!/bin/sh
# Runs bench.mjs against the npm package installed as a user installs it, in an empty folder,
# on one core.
#   run.sh TARBALL WORK [N [R]]
set -eu
tarball=$1 work=$2
shift 2
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
here=$(cd "$(dirname "$0")" && pwd)
cp "$here/bench.mjs" "$here/../test/load.mjs" "$work/"
cd "$work"
echo '{ "name": "vintrel-bench", "private": true }' > package.json
npm install --offline --no-audit --no-fund --no-package-lock --loglevel=error "$tarball"
pin=""
command -v taskset >/dev/null && pin="taskset -c 0"
$pin node bench.mjs "$@"
