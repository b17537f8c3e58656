#!/bin/sh
# The library glibc's loader takes from the runtime package's folder, for a program built
# against the packages: the best glibc-hwcaps variant that this CPU runs, as the loader itself
# says (ld.so --help); each variant when the loader is told to consider that one alone
# (--glibc-hwcaps-mask); and the baseline library when it is told to consider none. Each answers
# the same questions the same way (loaded_library.c).
#   hwcaps.sh ROOT LIBDIR C_COMPILER LOADER LEVEL...     (ROOT: the packages unpacked)
set -eu
root=$1 libdir=$root/usr/$2 cc=$3 loader=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cc" -std=c99 -I"$root/usr/include" "$(dirname "$0")/loaded_library.c" -L"$libdir" -lvintrel \
    -o "$work/program"
variants=$(dirname "$0")/../variants.sh
version=$(basename "$(ls "$libdir"/libvintrel.so.*.*.*)")
supported=$(LC_ALL=C "$loader" --help | sed -n 's/^ *\(x86-64-v[0-9]\) (supported, searched)$/\1/p')

check() { # what, the file the loader must take, then how to run the program
    what=$1 want=$2
    shift 2
    out=$("$@")
    got=$(echo "$out" | sed -n 's/^library //p')
    answers=$(echo "$out" | sed -n 's/^answers //p')
    echo "$what: $got ($answers)"
    [ "$(readlink -f "$got")" = "$(readlink -f "$want")" ] ||
        { echo "  expected $want" >&2; exit 1; }
    [ -z "${reference:-}" ] || [ "$answers" = "$reference" ] ||
        { echo "  the answers differ from the first run's: $reference" >&2; exit 1; }
    reference=$answers
}
check "the loader's own choice" "$("$variants" choice "$loader" "$libdir")" \
    env LD_LIBRARY_PATH="$libdir" "$work/program"
for level in "$@"; do
    if echo "$supported" | grep -qx "$level"; then
        check "$level alone" "$libdir/glibc-hwcaps/$level/$version" \
            "$loader" --library-path "$libdir" --glibc-hwcaps-mask "$level" "$work/program"
    else
        echo "$level: this CPU does not run it; the loader never takes it"
    fi
done
check "no variant" "$libdir/$version" \
    "$loader" --library-path "$libdir" --glibc-hwcaps-mask none "$work/program"
