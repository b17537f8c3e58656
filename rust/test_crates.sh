#!/bin/sh
# Packages the two crates as `cargo package` would for a release, offline, then tests them as a
# user gets them: a scratch crate that depends on the packaged vintrel by path runs its tests,
# and the packaged vintrel runs its documentation's examples. vintrel-sys is found where cargo
# would find it on a registry: here a local directory source holding the packaged crate.
# The README's Rust block runs as one more of the scratch crate's tests.
#   test_crates.sh SOURCE_DIR LIBRARY_DIR WORK_DIR PROJECT_SOURCE_DIR
set -eu
source=$1 libdir=$2 work=$3
rm -rf "$work"
mkdir -p "$work/src" "$work/vendor" "$work/crates"
cp -r "$source/vintrel-sys" "$source/vintrel" "$source/consumer" "$work/src/"
export CARGO_TARGET_DIR="$work/target" VINTREL_LIB_DIR="$libdir"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
unset MAKEFLAGS MFLAGS
registry="$work/registry.toml"
printf '[source.crates-io]\nreplace-with = "packaged"\n[source.packaged]\ndirectory = "%s"\n' \
    "$work/vendor" > "$registry"

(cd "$work/src/vintrel-sys" && cargo package --offline --allow-dirty --quiet)
crate=$(ls "$work/target/package/vintrel-sys-"*.crate)
tar -xzf "$crate" -C "$work/vendor"
printf '{"files":{},"package":"%s"}' "$(sha256sum "$crate" | cut -d' ' -f1)" \
    > "$work/vendor/$(basename "$crate" .crate)/.cargo-checksum.json"

(cd "$work/src/vintrel" && cargo package --offline --allow-dirty --quiet --config "$registry")
tar -xzf "$work/target/package/"vintrel-[0-9]*.crate -C "$work/crates"
packaged=$(ls -d "$work/crates/"vintrel-[0-9]*)

sed "s|VINTREL_CRATE|$packaged|" "$work/src/consumer/Cargo.toml" > "$work/src/consumer/Cargo.toml.new"
mv "$work/src/consumer/Cargo.toml.new" "$work/src/consumer/Cargo.toml"
{
    echo '#[test]'
    echo 'fn readme_block() {'
    python3 "$4/tests/doc_commands.py" snippet "$4" rust
    echo '}'
} > "$work/src/consumer/tests/readme.rs"
(cd "$work/src/consumer" && cargo test --offline --quiet --config "$registry")
(cd "$packaged" && cargo test --offline --quiet --doc --config "$registry")
