#!/usr/bin/env bash
# Builds every release file twice, from two clones of the same commit in folders of different
# names and depths, under different umasks, with nothing set by the builder (no
# SOURCE_DATE_EPOCH), and fails unless the two builds are bit-identical: the shared library, the
# DLL, the Debian packages, the tar.gz and the zip.
#   tests/reproducible.sh [COMMIT]      (default HEAD; run from the repository)
set -euo pipefail
commit=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d /tmp/vintrel-reproducible.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

build() { # folder umask
    local tree=$1
    git clone -q "$(git rev-parse --show-toplevel)" "$tree"
    git -C "$tree" checkout -q "$commit"
    (
        cd "$tree"
        umask "$2"
        unset SOURCE_DATE_EPOCH
        for preset in package package-windows; do
            cmake --preset $preset >/dev/null
            cmake --build --preset $preset >/dev/null
            cpack --preset $preset >/dev/null
        done
    )
}
build "$work/a/vintrel" 0022 &
build "$work/second/deeper/vintrel-copy" 0027 &
wait %1 && wait %2

files=(build/package/libvintrel.so.1.0.0 build/package/debian-packages/*.deb
    build/package/vintrel-*.tar.gz build/package-windows/bin/vintrel.dll
    build/package-windows/vintrel-*.zip)
cd "$work/a/vintrel"
differ=0
for f in ${files[@]}; do
    if cmp -s "$f" "$work/second/deeper/vintrel-copy/$f"; then
        echo "identical: $f $(sha256sum "$f" | cut -c1-16)"
    else
        echo "DIFFERS: $f"
        differ=1
    fi
done
exit $differ
