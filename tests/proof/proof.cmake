# Proof.EveryInput: the proof that both functions give the calendar's answers for every input,
# read from the file users load: the x86-64 Linux library (SSE or VEX code), the Windows DLL,
# the AArch64 Linux library and the WebAssembly module, in optimised builds. Debug code calls its
# helpers, which the straight-line translators refuse: such a build skips the proof out loud.
# Instrumented builds carry their runtimes' hooks and are no artefact users load.
#
# Three programs take part: prove.py, run by this machine's Python with z3 and capstone; the
# lemma program, built for this machine and run here, which checks the lemmas for every 32-bit
# number; and the replay, which asks the library questions through its C API on the library's
# own platform (replay.c under the preset's runner, or replay.mjs under Node.js).
include_guard(GLOBAL)

# vintrel_add_proof(NAME LIBRARY [PROPERTIES ...]): a check NAME, labelled proof, that proves the
# library file LIBRARY.
function(vintrel_add_proof name library)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
    if(VINTREL_INSTRUMENTED)
        return()
    endif()
    if(VINTREL_WASM)
        set(proof_target "WebAssembly")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND
           CMAKE_SYSTEM_NAME MATCHES "^(Linux|Windows)$")
        set(proof_target "x86-64 ${CMAKE_SYSTEM_NAME}")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(proof_target "AArch64 Linux")
    else()
        message(STATUS "No proof of the ${CMAKE_SYSTEM_PROCESSOR} library: no translator reads its "
            "code (the suite's sampled checks run)")
        return()
    endif()
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        vintrel_skip("${name} (it reads optimised code; this build is '${CMAKE_BUILD_TYPE}')"
            "an optimised build type: Release or RelWithDebInfo" SETTING)
        return()
    endif()
    set(proof_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})

    # The lemma program, for this machine whatever the target.
    set(needs python:z3,capstone)
    if(CMAKE_CROSSCOMPILING)
        set(lemma_program ${PROJECT_BINARY_DIR}/vintrel_lemmas_host)
        vintrel_resolve(cc|gcc)
        if(NOT TARGET vintrel_lemmas AND found)
            add_custom_command(OUTPUT ${lemma_program}
                COMMAND ${value} -std=c99 -O2 -pthread ${proof_dir}/lemmas.c
                    -o ${lemma_program}
                DEPENDS ${proof_dir}/lemmas.c VERBATIM)
            add_custom_target(vintrel_lemmas ALL DEPENDS ${lemma_program})
        endif()
        list(APPEND needs cc|gcc)
    else()
        if(NOT TARGET vintrel_lemmas)
            find_package(Threads REQUIRED)
            add_executable(vintrel_lemmas ${proof_dir}/lemmas.c)
            target_link_libraries(vintrel_lemmas PRIVATE Threads::Threads vintrel_build_flags)
            target_compile_features(vintrel_lemmas PRIVATE c_std_99)
        endif()
        set(lemma_program $<TARGET_FILE:vintrel_lemmas>)
    endif()

    # The replay, on the library's platform.
    if(VINTREL_WASM)
        list(APPEND needs node|nodejs)
        set(replay <node> ${proof_dir}/replay.mjs ${library})
    else()
        if(NOT TARGET vintrel_replay)
            add_executable(vintrel_replay ${proof_dir}/replay.c)
            target_link_libraries(vintrel_replay PRIVATE vintrel_build_flags ${CMAKE_DL_LIBS})
            target_compile_features(vintrel_replay PRIVATE c_std_99)
        endif()
        set(replay ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vintrel_replay>
            ${library})
    endif()

    vintrel_add_check(NAME ${name} LABELS proof NEEDS ${needs}
        PROPERTIES TIMEOUT 300 ${arg_PROPERTIES}
        COMMAND <python> ${proof_dir}/prove.py ${library} ${lemma_program} ${replay})
    if(TEST ${name})
        message(STATUS "${name} proves the ${proof_target} library ${library}")
    endif()

    # Proof.Variants (the exhaustive preset): every compiler and target of the presets at -O2 and
    # -O3, each proved, and faults made on purpose, each caught (variants.py). Natively, once per
    # tree.
    if(VINTREL_EXHAUSTIVE AND NOT CMAKE_CROSSCOMPILING AND VINTREL_BUILD_TESTS
       AND NOT TEST Proof.Variants)
        list(JOIN VINTREL_EXPORTS "," exports)
        set(absent "")
        foreach(program IN ITEMS g++ clang++ x86_64-w64-mingw32-g++-posix wine
                                 aarch64-linux-gnu-g++ qemu-aarch64 node wasm-ld)
            vintrel_resolve(${program})
            if(NOT found)
                list(APPEND absent ${missing})
            endif()
        endforeach()
        if(absent)
            vintrel_skip("part of Proof.Variants (the targets whose tools are missing)" "${absent}")
        endif()
        vintrel_add_check(NAME Proof.Variants LABELS proof exhaustive NEEDS python:z3,capstone
            PROPERTIES TIMEOUT 1800 RUN_SERIAL ON
            COMMAND <python> ${proof_dir}/variants.py ${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_BINARY_DIR}/proof-variants ${lemma_program} ${exports})
    endif()
endfunction()
