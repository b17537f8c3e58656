//! Links the vintrel C library, one of three ways:
//!
//! - feature `bundled`: compiles the crate's own copy of the library's C++ source with the
//!   system's C++ compiler and links it statically; nothing need be installed.
//! - `VINTREL_LIB_DIR`: the shared library in that folder.
//! - otherwise pkg-config: the installed `vintrel.pc` (`PKG_CONFIG_PATH` for another prefix).
use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    // docs.rs documents the declarations without linking anything.
    if env::var_os("DOCS_RS").is_some() {
        return;
    }
    if env::var_os("CARGO_FEATURE_BUNDLED").is_some() {
        bundled();
        return;
    }
    println!("cargo:rerun-if-env-changed=VINTREL_LIB_DIR");
    if let Some(dir) = env::var_os("VINTREL_LIB_DIR") {
        println!("cargo:rustc-link-search=native={}", Path::new(&dir).display());
        println!("cargo:rustc-link-lib=dylib=vintrel");
        return;
    }
    for name in ["PKG_CONFIG", "PKG_CONFIG_PATH", "PKG_CONFIG_LIBDIR", "PKG_CONFIG_SYSROOT_DIR"] {
        println!("cargo:rerun-if-env-changed={name}");
    }
    let libs = pkg_config_libs();
    let directives = link_directives(&libs);
    if !directives.iter().any(|d| d.starts_with("cargo:rustc-link-lib=")) {
        panic!("vintrel-sys: pkg-config gives no library to link for vintrel: '{}'", libs.trim());
    }
    for directive in directives {
        println!("{directive}");
    }
}

/// `pkg-config --libs vintrel`, once pkg-config has said that a 1.x is installed. pkg-config
/// prints nothing for a version test alone, so the two questions are asked separately.
fn pkg_config_libs() -> String {
    let pkg_config = env::var("PKG_CONFIG").unwrap_or_else(|_| "pkg-config".into());
    let ask = |args: &[&str]| match Command::new(&pkg_config).args(args).output() {
        Ok(out) => out,
        Err(e) => panic!(
            "vintrel-sys: cannot run {pkg_config} ({e}): install pkg-config, set \
             VINTREL_LIB_DIR to the folder of libvintrel.so, or enable the `bundled` feature"
        ),
    };
    let version = ask(&["--atleast-version=1", "vintrel"]);
    let libs = ask(&["--libs", "vintrel"]);
    if !version.status.success() || !libs.status.success() {
        panic!(
            "vintrel-sys: {pkg_config} does not find vintrel 1.x ({}): install libvintrel-dev, \
             set PKG_CONFIG_PATH to the folder of vintrel.pc, set VINTREL_LIB_DIR to the folder \
             of libvintrel.so, or enable the `bundled` feature",
            String::from_utf8_lossy(&libs.stderr).trim()
        );
    }
    String::from_utf8_lossy(&libs.stdout).into_owned()
}

/// Cargo's directives for pkg-config's link flags: folders to search and libraries to link.
fn link_directives(libs: &str) -> Vec<String> {
    let mut directives = Vec::new();
    for flag in libs.split_whitespace() {
        if let Some(dir) = flag.strip_prefix("-L") {
            directives.push(format!("cargo:rustc-link-search=native={dir}"));
        } else if let Some(lib) = flag.strip_prefix("-l") {
            directives.push(format!("cargo:rustc-link-lib=dylib={lib}"));
        }
    }
    directives
}

/// Compiles the library's one source unit as the release build does and links it statically.
/// The source is the crate's own copy in csrc/ (written into the crate when it is packaged), or
/// in a checkout of the repository the repository's src/ and include/ themselves.
fn bundled() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let packaged = manifest.join("csrc");
    let root = if packaged.exists() { packaged } else { manifest.join("../../..") };
    let source = root.join("src/vintrel.cpp");
    let include = root.join("include");
    let options = root.join("cmake/library.cmake");
    if !source.exists() {
        panic!("vintrel-sys: no C++ source for the bundled build at {}", source.display());
    }
    println!("cargo:rerun-if-changed={}", source.display());
    println!("cargo:rerun-if-changed={}", include.join("vintrel.h").display());
    println!("cargo:rerun-if-changed={}", options.display());

    let target = env::var("TARGET").unwrap();
    let compiler = tool("CXX", &target, "c++");
    let archiver = tool("AR", &target, "ar");
    let extra = env_for("CXXFLAGS", &target).unwrap_or_default();
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap());
    let object = out.join("vintrel.o");
    // The library's options and the release build's, as its build keeps them. The two functions
    // keep hidden visibility here, so that a shared object made from this crate never exports
    // them.
    let mut compile = Command::new(&compiler);
    for list in ["COMPILE", "SHARED_COMPILE", "RELEASE_COMPILE"] {
        compile.args(library_options(&options, &format!("VINTREL_{list}_OPTIONS")));
    }
    compile
        .args(["-fPIC", "-DVINTREL_API="])
        .args(extra.split_whitespace())
        .arg("-I")
        .arg(&include)
        .arg("-c")
        .arg(&source)
        .arg("-o")
        .arg(&object);
    run(compile, &compiler);
    let archive = out.join("libvintrel.a");
    let _ = std::fs::remove_file(&archive);
    let mut pack = Command::new(&archiver);
    pack.arg("crs").arg(&archive).arg(&object);
    run(pack, &archiver);
    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=vintrel");
}

/// One of the option lists of the library's cmake/library.cmake (csrc/cmake/ in the packaged crate):
/// a set() of one option a line.
fn library_options(file: &Path, name: &str) -> Vec<String> {
    let text = std::fs::read_to_string(file)
        .unwrap_or_else(|e| panic!("vintrel-sys: cannot read {}: {e}", file.display()));
    let list = text
        .split_once(&format!("\nset({name}\n"))
        .and_then(|(_, rest)| rest.split_once("\n)"))
        .unwrap_or_else(|| panic!("vintrel-sys: {} has no list {name}", file.display()))
        .0;
    list.split_whitespace().map(String::from).collect()
}

/// A variable for the target, as cargo's cross builds name them (CXX_x86_64_unknown_linux_gnu),
/// else the plain one.
fn env_for(name: &str, target: &str) -> Option<String> {
    let specific = format!("{name}_{}", target.replace('-', "_"));
    println!("cargo:rerun-if-env-changed={specific}");
    println!("cargo:rerun-if-env-changed={name}");
    env::var(specific).or_else(|_| env::var(name)).ok()
}

fn tool(name: &str, target: &str, default: &str) -> String {
    env_for(name, target).unwrap_or_else(|| default.into())
}

fn run(mut command: Command, program: &str) {
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(status) => panic!("vintrel-sys: {command:?} failed ({status})"),
        Err(e) => panic!(
            "vintrel-sys: cannot run {program} ({e}): the `bundled` feature needs a C++ compiler \
             (CXX, else c++) and an archiver (AR, else ar)"
        ),
    }
}
