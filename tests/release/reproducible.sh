#!/usr/bin/env bash
# Builds every release file twice with tools/make-release, with nothing set by the builder (no
# SOURCE_DATE_EPOCH, no DEB_BUILD_OPTIONS), and fails unless the two are the same files, bit for
# bit, SHA256SUMS and BUILDINFO included. The runs differ in every way a builder's machine may:
#   A  a clone of the commit, in UTC, the C.UTF-8 locale, umask 0022
#   B  A's source tarball unpacked with no git, in a folder of another name and depth, in the
#      Pacific/Kiritimati time zone (UTC+14), a translated locale (ja_JP.UTF-8, made with
#      localedef when the system has none), umask 0027
# make-release makes releases only: at a development version the clone first gets the coming
# release's version (tools/set-version, on the changelog's date) in a scratch commit of its own,
# as the release's commit would.
#   tests/release/reproducible.sh [COMMIT]      (default HEAD; run from the repository)
set -euo pipefail
commit=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d /tmp/vintrel-reproducible.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
started=$(date +%s)

first=$work/a/vintrel
git clone -q "$(git rev-parse --show-toplevel)" "$first"
git -C "$first" checkout -q "$commit"
read -r numbers dev _ < <(cd "$first" && cmake -P cmake/version.cmake)
if [ "$dev" != 0 ]; then
    (
        cd "$first"
        tools/set-version "$numbers" "$(date -u -d "@$(dpkg-parsechangelog -STimestamp)" +%F)"
        git -c user.name=reproducible.sh -c user.email=reproducible@localhost commit -q -a \
            -m "Release $numbers: a scratch commit of tests/release/reproducible.sh"
    ) > "$work/set-version.log"
    echo "development version: made and committed release $numbers in the clone"
fi

# B's locale, translated: the system's, or one made here from the locales package's sources.
locale=ja_JP.UTF-8
if ! locale -a | grep -qix 'ja_JP\.utf-\?8'; then
    command -v localedef >/dev/null && [ -d /usr/share/i18n/locales ] ||
        { echo "no ja_JP.UTF-8 locale, and none can be made: apt-get install locales" >&2; exit 1; }
    mkdir -p "$work/locales"
    localedef -i ja_JP -f UTF-8 "$work/locales/$locale" 2>/dev/null ||
        [ -e "$work/locales/$locale/LC_CTYPE" ]
    export LOCPATH=$work/locales
fi
if LC_ALL=$locale locale 2>&1 >/dev/null | grep -q .; then
    echo "the $locale locale cannot be set" >&2
    exit 1
fi

(cd "$first" && tools/make-release --source "$work/source") > "$work/source.log"
second=$work/second/deeper/vintrel-copy
mkdir -p "$second"
(umask 0027 && tar -xzf "$work/source/"*.tar.gz -C "$second" --strip-components=1)

build() { # folder, umask, time zone, locale
    local tree=$1
    (
        cd "$tree"
        umask "$2"
        export TZ=$3 LC_ALL=$4
        unset SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS
        tools/make-release "$tree.release" > "$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
    )
}
# Both builds at once; either failing fails the check (a && list of the two waits would let set -e
# pass over the first one's failure).
build "$first" 0022 UTC C.UTF-8 &
a=$!
build "$second" 0027 Pacific/Kiritimati $locale &
b=$!
failed=0
wait $a || failed=1
wait $b || failed=1
if [ $failed -ne 0 ] || [ ! -f "$first.release/SHA256SUMS" ] || [ ! -f "$second.release/SHA256SUMS" ]; then
    echo "FAILED: a release build did not finish (see above)"
    exit 1
fi

cd "$first.release"
differ=0
if ! diff <(find . -type f | sort) <(cd "$second.release" && find . -type f | sort); then
    echo "DIFFERS: the two releases hold different files"
    differ=1
fi
for f in $(find . -type f | sort); do
    if cmp -s "$f" "$second.release/$f"; then
        echo "identical: ${f#./} $(sha256sum "$f" | cut -c1-16)"
    else
        echo "DIFFERS: ${f#./}"
        differ=1
    fi
done
echo "$(find . -type f | wc -l) files compared in $(($(date +%s) - started)) s"
exit $differ
