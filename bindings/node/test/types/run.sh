#!/bin/sh
# Compiles program.ts as users' projects do, with tsc --strict for each module system and module
# resolution, and runs what tsc wrote under Node.js (from the folder where the package is
# installed); each program must print ok.
#   run.sh TSC
set -eu
tsc=$1
here=$(cd "$(dirname "$0")" && pwd)
failed=0
# build NAME SOURCE-EXTENSION OUTPUT-EXTENSION TYPE TSC-OPTIONS...: TYPE is the package.json type
# of the output's folder.
build() {
    name=$1 in=$2 out=$3 type=$4
    shift 4
    dir=types-out/$name
    mkdir -p "$dir/source"
    cp "$here/program.ts" "$dir/source/program.$in"
    echo "{ \"type\": \"$type\" }" > "$dir/package.json"
    if ! "$tsc" --strict --target es2020 --outDir "$dir" "$@" "$dir/source/program.$in"; then
        echo "$name: tsc failed"
        failed=1
        return
    fi
    answer=$(node "$dir/program.$out" 2>&1) || true
    echo "$name ($*): $answer"
    [ "$answer" = ok ] || failed=1
}
build node10-commonjs ts js commonjs --module commonjs --moduleResolution node10
build node10-commonjs-interop ts js commonjs --module commonjs --moduleResolution node10 \
    --esModuleInterop
build node10-esm ts js module --module es2020 --moduleResolution node10
build node16-commonjs cts cjs commonjs --module node16 --moduleResolution node16
build node16-esm mts mjs module --module node16 --moduleResolution node16
build bundler-esm ts js module --module esnext --moduleResolution bundler
exit $failed
