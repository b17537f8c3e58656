#!/bin/sh
# Installs the packed npm package as a user would, into an empty folder outside the source tree
# (it has no dependencies: nothing is fetched), and runs its cases there:
#   test_package.sh TARBALL WORK SOURCE_DIR node NODE        with NODE, through require and
#                                                            import; the README's block too
#   test_package.sh TARBALL WORK SOURCE_DIR windows NODE_EXE Windows' Node.js under Wine
#   test_package.sh TARBALL WORK SOURCE_DIR browser CHROMIUM headless Chromium, loading the ES
#                                                            module entry from a page
#   test_package.sh TARBALL WORK SOURCE_DIR types TSC        the declarations under tsc --strict
set -eu
tarball=$1 work=$2 source=$3 mode=$4 tool=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"
echo '{ "name": "vintrel-user", "private": true }' > package.json
npm install --offline --no-audit --no-fund --no-package-lock --loglevel=error "$tarball"
cp -r "$here/test" test
case $mode in
node)
    echo "$("$tool" --version):"
    for how in require import; do
        VINTREL_LOAD=$how "$tool" --test test/node.test.mjs
    done
    python3 "$source/tests/docs/doc_commands.py" snippet "$source" js > readme.js
    answer=$("$tool" readme.js)
    [ "$answer" = true ] || { echo "the README's Node.js block printed '$answer'"; exit 1; }
    ;;
windows)
    # Windows' Node.js cannot write to a Unix pipe under Wine: its output goes to files.
    export WINEDEBUG=-all WINEPREFIX="$work/wineprefix" NODE_SKIP_PLATFORM_CHECK=1
    wine "$tool" -p '`${process.platform} ${process.version}:`' > out.txt 2> err.txt
    cat out.txt
    status=0
    for how in require import; do
        VINTREL_LOAD=$how wine "$tool" --test test/node.test.mjs > out.txt 2> err.txt ||
            status=1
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
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
