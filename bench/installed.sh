#!/usr/bin/env bash
# The benchmark against an installed runtime package's libraries: unpacked into a scratch root,
# they stand first on the loader's path, so that it takes the glibc-hwcaps variant this CPU runs
# as it would for any program; then the same with every variant masked, the baseline library
# alone. The benchmark says which file it measured.
#   installed.sh RUNTIME_DEB BENCHMARK [benchmark options]
set -euo pipefail
deb=$1 benchmark=$2
shift 2
[ -f "$deb" ] || { echo "no runtime .deb at '$deb': set VINTREL_BENCH_DEB" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
libdir=$(dirname "$(find "$root" -name 'libvintrel.so.1' -path '*/lib/*' ! -path '*hwcaps*')")
loader=/lib64/ld-linux-x86-64.so.2
echo "=== as installed: the loader's choice"
LD_LIBRARY_PATH=$libdir "$benchmark" "$@"
echo "=== the baseline library alone"
"$loader" --library-path "$libdir" --glibc-hwcaps-mask none "$benchmark" "$@"
