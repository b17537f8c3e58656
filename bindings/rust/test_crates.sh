#!/bin/sh
# Tests the packaged crates (package.sh's WORK) as a user's crate gets them, through one of the
# ways vintrel-sys links the library. The user's crate is consumer/, as committed, beside the
# packaged vintrel; its tests are consumer/tests/ and the README's Rust block.
#   test_crates.sh SOURCE_DIR PACKAGED ROUTE WORK [ARG...]
# ROUTE is one of
#   lib-dir DIR    VINTREL_LIB_DIR names the build's folder; run with LD_LIBRARY_PATH
#   prefix BUILD   installed from a build tree into a scratch prefix, found only through
#                  PKG_CONFIG_PATH; run with LD_LIBRARY_PATH, as a prefix install needs
#   deb DEB...     the Debian packages unpacked into a scratch root, found through pkg-config
#                  below that root; run with LD_LIBRARY_PATH into it
#   bundled        the `bundled` feature: nothing installed, no variable set; the program
#                  must not ask the loader for libvintrel
#   checkout       the same, with the crates of a checkout of the repository in place of the
#                  packaged ones: a path dependency into a clone, which compiles the
#                  repository's own src/
#   release        the vintrel README's recipe "From the release files", as written: the
#                  packaged .crate files beside the consumer, a directory source standing in
#                  for crates.io, and the consumer's dependency on vintrel by version; bundled
# CARGO names the cargo to use (the one on PATH by default).
set -eu
source=$(cd "$1" && pwd) packaged=$2 route=$3 work=$4
shift 4
arg=${1:-}
cargo=${CARGO:-cargo}
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
crates=$work/crates
if [ "$route" = checkout ]; then
    # A clone's files as the crates read them; the consumer sits beside the checkout's vintrel.
    crates=$work/clone/bindings/rust
    mkdir -p "$crates"
    mkdir -p "$work/clone/cmake"
    cp -r "$source/src" "$source/include" "$work/clone/"
    cp "$source/cmake/library.cmake" "$work/clone/cmake/"
    cp -r "$source/bindings/rust/vintrel-sys" "$source/bindings/rust/vintrel" "$crates/"
else
    mkdir -p "$crates"
    cp -r "$packaged/crates/vintrel" "$crates/vintrel"
fi
cp -r "$source/bindings/rust/consumer" "$crates/consumer"
unset MAKEFLAGS MFLAGS VINTREL_LIB_DIR PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR LD_LIBRARY_PATH
export CARGO_TARGET_DIR="$work/target"
features=""

case $route in
lib-dir)
    export VINTREL_LIB_DIR="$arg" LD_LIBRARY_PATH="$arg"
    ;;
prefix)
    cmake --install "$arg" --prefix "$work/prefix" >/dev/null
    export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" LD_LIBRARY_PATH="$work/prefix/lib"
    ;;
deb)
    for deb in "$@"; do dpkg-deb -x "$deb" "$work/root"; done
    libdir=$(dirname "$(find "$work/root" -name libvintrel.so -print -quit)")
    # The packages' vintrel.pc names /usr, which pkg-config reads below the unpacked root.
    export PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$work/root"
    export PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 LD_LIBRARY_PATH="$libdir"
    ;;
bundled | checkout | release)
    features="--features bundled"
    ;;
*)
    echo "unknown route $route" >&2
    exit 2
    ;;
esac

{
    echo '#[test]'
    echo 'fn readme_block() {'
    python3 "$source/tests/docs/doc_commands.py" snippet "$source" rust
    echo '}'
} > "$crates/consumer/tests/readme.rs"
config="--config $packaged/registry.toml"
cd "$crates/consumer"
if [ "$route" = release ]; then
    # The README's blocks in its section, a sh one and the toml one of the dependency.
    block() {
        awk -v fence="\`\`\`$1" '/^## / { on = ($0 == "## From the release files") }
            on && $0 == fence { take = 1; next } take && /^```$/ { exit } take' \
            "$source/bindings/rust/vintrel/README.md"
    }
    dependency=$(block toml | grep '^vintrel = ')
    sed -i "s|^vintrel = { path = \"../vintrel\" }\$|$dependency|" Cargo.toml
    grep -qx "$dependency" Cargo.toml || { echo "no dependency '$dependency' written" >&2; exit 1; }
    cp "$packaged"/target/package/*.crate .
    bash -e -c "$(block sh)"
    config=""
fi
"$cargo" test --offline --quiet $config $features

# The build script said what to link, whichever route: a silent one would leave the link to luck.
output=$(ls "$work/target/debug/build/"vintrel-sys-*/output)
grep -q '^cargo:rustc-link-lib=' $output ||
    { echo "vintrel-sys's build script named no library to link:" >&2; cat $output >&2; exit 1; }
grep '^cargo:rustc-link' $output
program=$(find "$work/target/debug/deps" -maxdepth 1 -type f -perm -u+x -name 'vintrel-*' \
    ! -name '*.d' | head -n 1)
if [ -n "$features" ]; then
    if readelf -d "$program" | grep -q 'NEEDED.*libvintrel'; then
        echo "the bundled build asks the loader for libvintrel" >&2
        exit 1
    fi
else
    readelf -d "$program" | grep -q 'NEEDED.*libvintrel\.so\.1' ||
        { echo "the program does not load libvintrel.so.1" >&2; exit 1; }
fi
# The packaged vintrel's documentation examples.
if [ "$route" != release ]; then
    cd "$crates/vintrel"
    "$cargo" test --offline --quiet --doc $config $features
fi
echo "$route: the packaged crates build, link and answer ($("$cargo" --version))"
