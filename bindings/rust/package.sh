#!/bin/sh
# Packages the two crates as a release publishes them, offline: each crate copied out of the
# tree with the licence, vintrel-sys with the library's C++ source in csrc/ for its `bundled`
# feature, then `cargo package`, which builds each packaged crate once to check it. Any warning
# from cargo fails the packaging. Leaves in WORK:
#   target/package/*.crate   the two crates as a registry would receive them
#   vendor/                  vintrel-sys unpacked as a directory source, where cargo finds it in
#                            place of a registry (registry.toml says so)
#   crates/vintrel           the packaged vintrel unpacked, which a user's crate depends on
#   package.sh SOURCE_DIR WORK
# CARGO names the cargo to use (the one on PATH by default): the release's crates are packaged
# with Debian's, whose version every builder on Debian 12 shares.
set -eu
cargo=${CARGO:-cargo}
source=$(cd "$1" && pwd) work=$2
rust=$source/bindings/rust
rm -rf "$work"
mkdir -p "$work/src" "$work/vendor" "$work/crates"
export CARGO_TARGET_DIR="$work/target"
unset MAKEFLAGS MFLAGS VINTREL_LIB_DIR
for crate in vintrel-sys vintrel; do
    cp -r "$rust/$crate" "$work/src/$crate"
    cp "$source/LICENSE" "$work/src/$crate/"
done
mkdir -p "$work/src/vintrel-sys/csrc/src" "$work/src/vintrel-sys/csrc/include" \
    "$work/src/vintrel-sys/csrc/cmake"
cp "$source/src/vintrel.cpp" "$work/src/vintrel-sys/csrc/src/"
cp "$source/include/vintrel.h" "$work/src/vintrel-sys/csrc/include/"
cp "$source/cmake/library.cmake" "$work/src/vintrel-sys/csrc/cmake/"
registry="$work/registry.toml"
printf '[source.crates-io]\nreplace-with = "packaged"\n[source.packaged]\ndirectory = "%s"\n' \
    "$work/vendor" > "$registry"

# package CRATE: cargo package, failing on any warning; prints the .crate file.
package() {
    (cd "$work/src/$1" && "$cargo" package --offline --features bundled --config "$registry" \
        2> "$work/$1.log") || { cat "$work/$1.log" >&2; exit 1; }
    if grep -i '^warning' "$work/$1.log" >&2; then
        echo "cargo package warns about $1" >&2
        exit 1
    fi
    (cd "$work/src/$1" && "$cargo" package --offline --list --config "$registry") > "$work/$1.files"
    for file in LICENSE README.md Cargo.toml; do
        grep -qx "$file" "$work/$1.files" || { echo "$1's crate lacks $file" >&2; exit 1; }
    done
}

package vintrel-sys
grep -qx csrc/src/vintrel.cpp "$work/vintrel-sys.files" ||
    { echo "vintrel-sys's crate lacks the library's source" >&2; exit 1; }
sys=$(ls "$work/target/package/"vintrel-sys-*.crate)
tar -xzf "$sys" -C "$work/vendor"
printf '{"files":{},"package":"%s"}' "$(sha256sum "$sys" | cut -d' ' -f1)" \
    > "$work/vendor/$(basename "$sys" .crate)/.cargo-checksum.json"

package vintrel
tar -xzf "$work/target/package/"vintrel-[0-9]*.crate -C "$work/crates"
mv "$work/crates/"vintrel-[0-9]* "$work/crates/vintrel"
ls "$work/target/package/"*.crate
