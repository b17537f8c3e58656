#!/bin/sh
# The libraries glibc's loader takes from a folder holding libvintrel.so.1 and its glibc-hwcaps
# variants (glibc-hwcaps/<level>/libvintrel.so.1), as the loader itself says (ld.so --help,
# --list), and a program run on each:
#   variants.sh choice LOADER LIBDIR
#       prints the file the loader should take from LIBDIR for a program that links
#       libvintrel.so.1: the first variant LIBDIR holds among the levels this CPU runs, in the
#       loader's order of priority, else the baseline library
#   variants.sh run LOADER LIBPATH LEVEL|none EXPECTED PROGRAM [ARGUMENT...]
#       runs PROGRAM through the loader with the folders LIBPATH and LEVEL as the only level to
#       consider (none: the baseline library), once the loader has said that it takes EXPECTED
#       there; VINTREL_LIBRARY names EXPECTED to the program (the boundary tests open it by
#       path). A level this CPU cannot run is skipped, saying so, with exit code 77.
set -eu
mode=$1
loader=$2
shift 2

# The levels this CPU runs, as the loader lists them: best first.
supported() {
    LC_ALL=C "$loader" --help | sed -n 's/^ *\([a-z0-9-]*\) (supported, searched)$/\1/p'
}

case $mode in
choice)
    libdir=$1
    for level in $(supported); do
        if [ -e "$libdir/glibc-hwcaps/$level/libvintrel.so.1" ]; then
            echo "$libdir/glibc-hwcaps/$level/libvintrel.so.1"
            exit 0
        fi
    done
    echo "$libdir/libvintrel.so.1"
    ;;
run)
    libpath=$1 level=$2 expected=$3
    shift 3
    if [ "$level" != none ] && ! supported | grep -qx "$level"; then
        echo "$level: skipped, this CPU does not run it"
        exit 77
    fi
    took=$(LC_ALL=C "$loader" --list --library-path "$libpath" --glibc-hwcaps-mask "$level" "$1" |
        sed -n 's/^[[:space:]]*libvintrel\.so\.[0-9]* => \(.*\) (0x[0-9a-f]*)$/\1/p')
    if [ "$(readlink -f "$took")" != "$(readlink -f "$expected")" ]; then
        echo "$level: the loader takes '$took', not $expected" >&2
        exit 1
    fi
    echo "$level: the loader takes $took"
    VINTREL_LIBRARY=$expected exec "$loader" --library-path "$libpath" \
        --glibc-hwcaps-mask "$level" "$@"
    ;;
*)
    echo "usage: variants.sh choice LOADER LIBDIR" \
        "| variants.sh run LOADER LIBPATH LEVEL EXPECTED PROGRAM..." >&2
    exit 2
    ;;
esac
