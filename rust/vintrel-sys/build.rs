//! Finds the vintrel C library: in the folder VINTREL_LIB_DIR names, else through pkg-config
//! (the installed vintrel.pc; PKG_CONFIG_PATH for another prefix).
use std::env;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-env-changed=VINTREL_LIB_DIR");
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
    if let Ok(dir) = env::var("VINTREL_LIB_DIR") {
        println!("cargo:rustc-link-search=native={dir}");
        println!("cargo:rustc-link-lib=dylib=vintrel");
        return;
    }
    let pkg_config = env::var("PKG_CONFIG").unwrap_or_else(|_| "pkg-config".into());
    let found = Command::new(&pkg_config).args(["--libs", "--atleast-version=1", "vintrel"]).output();
    match found {
        Ok(out) if out.status.success() => {
            for flag in String::from_utf8_lossy(&out.stdout).split_whitespace() {
                if let Some(dir) = flag.strip_prefix("-L") {
                    println!("cargo:rustc-link-search=native={dir}");
                } else if let Some(lib) = flag.strip_prefix("-l") {
                    println!("cargo:rustc-link-lib=dylib={lib}");
                }
            }
        }
        Ok(out) => panic!(
            "vintrel-sys: {pkg_config} does not find vintrel 1.x ({}): install libvintrel-dev, \
             set PKG_CONFIG_PATH to the folder of vintrel.pc, or set VINTREL_LIB_DIR to the \
             folder of libvintrel.so",
            String::from_utf8_lossy(&out.stderr).trim()
        ),
        Err(e) => panic!(
            "vintrel-sys: cannot run {pkg_config} ({e}): install pkg-config, or set \
             VINTREL_LIB_DIR to the folder of libvintrel.so"
        ),
    }
}
