# What every build of the library's one source unit shares, written once: its compile options for
# g++ and clang, the questions the build and its checks ask of the target, and how a program for
# 64-bit ARM runs here.
#
# vintrel_library (CMakeLists.txt) compiles with these options, and the proof's variants are
# handed them (tests/proof/proof.cmake). The Python source distribution's setup.py and the Rust
# crate's build.rs read this file itself, a copy of it in their packages' csrc/cmake/, so each
# set() of options below holds one option a line and nothing else: they parse it without CMake.

# Every build: C++17 without GNU extensions; nothing throws or asks for type information, and the
# code calls no runtime function; nothing is visible but what the header marks.
set(VINTREL_COMPILE_OPTIONS
    -std=c++17
    -fno-exceptions
    -fno-rtti
    -fvisibility=hidden
    -fvisibility-inlines-hidden
)

# The native libraries (not the WebAssembly module): a call from one export to another would stay
# direct, never through the PLT (none calls the other today, so this changes no instruction).
set(VINTREL_SHARED_COMPILE_OPTIONS
    -fno-semantic-interposition
)

# Optimised builds made outside CMake, as its Release build type compiles.
set(VINTREL_RELEASE_COMPILE_OPTIONS
    -O3
    -DNDEBUG
)

# A program for 64-bit ARM Linux runs under qemu-user, with the target's libraries from Debian's
# cross packages: the linux-aarch64 toolchain's runner, and the proof's for its AArch64 checks.
set(VINTREL_AARCH64_RUNNER qemu-aarch64 -L /usr/aarch64-linux-gnu)

# The target, once its processor is known (after project()): VINTREL_X86_64 and VINTREL_AARCH64,
# whatever the spelling of the processor's name; VINTREL_X86_64_LINUX, where the glibc-hwcaps
# levels apply.
macro(vintrel_target_facts)
    set(VINTREL_X86_64 OFF)
    set(VINTREL_AARCH64 OFF)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(VINTREL_X86_64 ON)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
        set(VINTREL_AARCH64 ON)
    endif()
    if(VINTREL_X86_64 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(VINTREL_X86_64_LINUX ON)
    else()
        set(VINTREL_X86_64_LINUX OFF)
    endif()
endmacro()
