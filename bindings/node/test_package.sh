#!/bin/sh
# Installs the packed npm package as a user would, into an empty folder outside the source tree
# (it has no dependencies: nothing is fetched), and runs its cases there:
#   test_package.sh TARBALL WORK SOURCE_DIR node NODE        with NODE, through require, import
#                                                            and the plain module (SIMD not
#                                                            detected, and an engine without
#                                                            it); the README's block too
#   test_package.sh TARBALL WORK SOURCE_DIR properties NODE FAST_CHECK
#                                                            the property tests (fast-check's
#                                                            ES module entry) and 10^7 rows
#   test_package.sh TARBALL WORK SOURCE_DIR windows NODE_EXE Windows' Node.js under Wine
#   test_package.sh TARBALL WORK SOURCE_DIR browser CHROMIUM headless Chromium, loading the ES
#                                                            module entry from pages with and
#                                                            without a Content-Security-Policy
#   test_package.sh TARBALL WORK SOURCE_DIR types TSC        the declarations under tsc --strict,
#                                                            and programs compiled for each
#                                                            module resolution, run
set -eu
tarball=$1 work=$2 source=$3 mode=$4 tool=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"
echo '{ "name": "vintrel-user", "private": true }' > package.json
npm install --offline --no-audit --no-fund --no-package-lock --loglevel=error "$tarball"
# The tests, without the runtimes that tools/install-requirements fetched beside them.
(cd "$here" && tar --exclude=test/runtimes -cf - test) | tar -xf -
# The suite's calendar model and sampled questions, which the cases take as oracles.
cp "$source/tests/wasm/civil_model.mjs" "$source/tests/wasm/questions.mjs" test/
case $mode in
node)
    echo "$("$tool" --version):"
    for how in require import plain; do
        module=simd
        [ $how = plain ] && module=plain
        VINTREL_LOAD=$how VINTREL_MODULE=$module "$tool" test/node.test.mjs
    done
    # An engine without WebAssembly's SIMD: V8 has it only with SSE4.1.
    VINTREL_LOAD=import VINTREL_MODULE=plain "$tool" --no-enable-sse4-1 test/node.test.mjs
    python3 "$source/tests/docs/doc_commands.py" snippet "$source" js > readme.js
    answer=$("$tool" readme.js)
    [ "$answer" = true ] || { echo "the README's Node.js block printed '$answer'"; exit 1; }
    ;;
properties)
    VINTREL_FAST_CHECK=$6 "$tool" test/properties.test.mjs
    ;;
windows)
    # Windows' Node.js cannot write to a Unix pipe under Wine: its output goes to files.
    export WINEDEBUG=-all WINEPREFIX="$work/wineprefix" NODE_SKIP_PLATFORM_CHECK=1
    wine "$tool" -p '`${process.platform} ${process.version}:`' > out.txt 2> err.txt
    cat out.txt
    status=0
    for how in require import plain; do
        module=simd
        [ $how = plain ] && module=plain
        VINTREL_LOAD=$how VINTREL_MODULE=$module wine "$tool" test/node.test.mjs \
            > out.txt 2> err.txt || status=1
        cat out.txt err.txt
    done
    wineserver -k 2>/dev/null || true
    exit $status
    ;;
browser)
    node test/browser_run.mjs "$work" "$tool"
    ;;
types)
    "$tool" --noEmit --strict --module node16 --moduleResolution node16 --target es2020 \
        test/types.ts
    echo "the declarations compile under tsc --strict"
    sh test/types/run.sh "$tool"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
