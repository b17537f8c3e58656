#!/usr/bin/env bash
# Builds every release file twice (tools/make-release), from two clones of the same commit in
# folders of different names and depths, under different umasks, time zones and locales, with
# nothing set by the builder (no SOURCE_DATE_EPOCH), and fails unless the two releases are the
# same files, bit for bit: the Debian packages and source package, the tar.gz, the zip, the npm
# package, the wheels, the Python source distribution and the source tarball.
#   tests/release/reproducible.sh [COMMIT]      (default HEAD; run from the repository)
set -euo pipefail
commit=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d /tmp/vintrel-reproducible.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

build() { # folder umask time-zone locale
    local tree=$1
    git clone -q "$(git rev-parse --show-toplevel)" "$tree"
    git -C "$tree" checkout -q "$commit"
    (
        cd "$tree"
        umask "$2"
        export TZ=$3 LC_ALL=$4
        unset SOURCE_DATE_EPOCH
        # The package workflow runs the Debian build's unit suites; what it packs does not
        # depend on them.
        export DEB_BUILD_OPTIONS=nocheck
        tools/make-release "$tree/release" > "$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
    )
}
first=$work/a/vintrel second=$work/second/deeper/vintrel-copy
build "$first" 0022 UTC C.UTF-8 &
build "$second" 0027 Pacific/Kiritimati POSIX &
wait %1 && wait %2

cd "$first/release"
differ=0
if ! diff <(find . -type f | sort) <(cd "$second/release" && find . -type f | sort); then
    echo "DIFFERS: the two releases hold different files"
    differ=1
fi
for f in $(find . -type f | sort); do
    if cmp -s "$f" "$second/release/$f"; then
        echo "identical: ${f#./} $(sha256sum "$f" | cut -c1-16)"
    else
        echo "DIFFERS: ${f#./}"
        differ=1
    fi
done
exit $differ
