# Proof.EveryInput: the proof that every function the header declares gives the calendar's
# answers for every input, read from the file users load: the x86-64 Linux library (SSE or VEX
# code), the Windows DLL, the AArch64 Linux library and the WebAssembly module, in optimised
# builds; or, for a static library, from the archive users link. Debug code calls its helpers,
# which the straight-line translators refuse: such a build skips the proof out loud.
# Instrumented builds carry their runtimes' hooks and are no artefact users load.
#
# Three programs take part: prove.py, run by this machine's Python with z3 and capstone; the
# lemma program, built for this machine and run here, which checks the lemmas for every 32-bit
# number; and the replay, which asks the library questions through its C API on the library's
# own platform (replay.c under the preset's runner, or replay.mjs under Node.js).
#
# Proof.Machine.*: the translators' meaning of every instruction form they read, against the
# machine (semantics.py): x86-64 natively, AArch64 under qemu, WebAssembly under Node.js.
include_guard(GLOBAL)

# The proof's target, or "" (said aloud) when no translator reads this build's code.
function(vintrel_proof_target out)
    if(VINTREL_WASM)
        set(target "WebAssembly")
    elseif(VINTREL_X86_64 AND CMAKE_SYSTEM_NAME MATCHES "^(Linux|Windows)$")
        set(target "x86-64 ${CMAKE_SYSTEM_NAME}")
    elseif(VINTREL_AARCH64 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(target "AArch64 Linux")
    else()
        set(target "")
    endif()
    set(${out} "${target}" PARENT_SCOPE)
endfunction()

# vintrel_add_proof(NAME LIBRARY [ARCHIVE] [NOT_PROVED name...] [LABELS label...]
#                   [PROPERTIES ...]): a check NAME, labelled proof, that proves the library file
# LIBRARY. ARCHIVE: LIBRARY is a static archive (or an object), which the replay is linked with.
# NOT_PROVED: exports the build tests otherwise, beside the header's functions.
function(vintrel_add_proof name library)
    cmake_parse_arguments(PARSE_ARGV 2 arg "ARCHIVE" "" "NOT_PROVED;LABELS;PROPERTIES")
    if(VINTREL_INSTRUMENTED)
        return()
    endif()
    vintrel_proof_target(proof_target)
    if(NOT proof_target)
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
    vintrel_lemma_program(lemma_program)
    if(CMAKE_CROSSCOMPILING)
        list(APPEND needs cc|gcc)
    endif()

    # The replay, on the library's platform.
    if(VINTREL_WASM)
        list(APPEND needs node|nodejs)
        set(replay <node> ${proof_dir}/replay.mjs ${library})
    elseif(arg_ARCHIVE)
        string(MAKE_C_IDENTIFIER "vintrel_replay_${name}" replay_target)
        add_executable(${replay_target} ${proof_dir}/replay.c)
        target_compile_definitions(${replay_target} PRIVATE VINTREL_REPLAY_LINKED)
        target_include_directories(${replay_target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
        if(library MATCHES "^\\$<TARGET_FILE:(.+)>$")
            target_link_libraries(${replay_target} PRIVATE vintrel_build_flags ${CMAKE_MATCH_1})
        else()
            target_link_libraries(${replay_target} PRIVATE vintrel_build_flags ${library})
        endif()
        target_compile_features(${replay_target} PRIVATE c_std_99)
        set(replay ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${replay_target}> ${library})
    else()
        if(NOT TARGET vintrel_replay)
            add_executable(vintrel_replay ${proof_dir}/replay.c)
            target_link_libraries(vintrel_replay PRIVATE vintrel_build_flags ${CMAKE_DL_LIBS})
            target_compile_features(vintrel_replay PRIVATE c_std_99)
        endif()
        set(replay ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vintrel_replay> ${library})
    endif()
    set(not_proved "")
    foreach(export IN LISTS arg_NOT_PROVED)
        list(APPEND not_proved --not-proved ${export})
    endforeach()

    vintrel_add_check(NAME ${name} LABELS proof ${arg_LABELS} NEEDS ${needs}
        PROPERTIES TIMEOUT 300 ${arg_PROPERTIES}
        COMMAND <python> ${proof_dir}/prove.py --header ${PROJECT_SOURCE_DIR}/include/vintrel.h
            ${not_proved} ${library} ${lemma_program} ${replay})
    if(TEST ${name})
        message(STATUS "${name} proves the ${proof_target} library ${library}")
    endif()

    # Proof.Variants (the exhaustive preset): every compiler and target of the presets at -O2 and
    # -O3, each proved, and faults made on purpose, each caught (variants.py). Natively, once per
    # tree.
    if(VINTREL_EXHAUSTIVE AND NOT CMAKE_CROSSCOMPILING AND VINTREL_BUILD_TESTS
       AND NOT TEST Proof.Variants)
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
        # The library's options and the AArch64 runner (cmake/library.cmake), space-separated.
        set(handed_over "")
        foreach(name IN ITEMS COMPILE_OPTIONS SHARED_COMPILE_OPTIONS AARCH64_RUNNER)
            list(JOIN VINTREL_${name} " " words)
            list(APPEND handed_over "VINTREL_${name}=${words}")
        endforeach()
        vintrel_add_check(NAME Proof.Variants LABELS proof exhaustive NEEDS python:z3,capstone
            PROPERTIES TIMEOUT 1800 RUN_SERIAL ON
            COMMAND ${CMAKE_COMMAND} -E env ${handed_over}
                <python> ${proof_dir}/variants.py ${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_BINARY_DIR}/proof-variants ${lemma_program})
    endif()
endfunction()

# The lemma program, built for this machine whatever the target, once per tree: its path in out.
function(vintrel_lemma_program out)
    if(CMAKE_CROSSCOMPILING)
        set(program ${PROJECT_BINARY_DIR}/vintrel_lemmas_host)
        vintrel_resolve(cc|gcc)
        if(NOT TARGET vintrel_lemmas AND found)
            add_custom_command(OUTPUT ${program}
                COMMAND ${value} -std=c99 -O2 -pthread
                    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lemmas.c -o ${program}
                DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lemmas.c VERBATIM)
            add_custom_target(vintrel_lemmas ALL DEPENDS ${program})
        endif()
    else()
        if(NOT TARGET vintrel_lemmas)
            find_package(Threads REQUIRED)
            add_executable(vintrel_lemmas ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lemmas.c)
            target_link_libraries(vintrel_lemmas PRIVATE Threads::Threads vintrel_build_flags)
            target_compile_features(vintrel_lemmas PRIVATE c_std_99)
        endif()
        set(program $<TARGET_FILE:vintrel_lemmas>)
    endif()
    set(${out} ${program} PARENT_SCOPE)
endfunction()

# Proof.Machine.<target>: the translator of this build's target against the machine, a few
# states for each form (VINTREL_MACHINE_STATES, raised by the exhaustive run); in a native
# x86-64 tree also the AArch64 and WebAssembly translators, for the exhaustive run alone.
function(vintrel_add_machine_checks)
    if(VINTREL_INSTRUMENTED)
        return()
    endif()
    vintrel_proof_target(proof_target)
    set(semantics <python> ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/semantics.py)
    if(proof_target STREQUAL "WebAssembly")
        vintrel_add_check(NAME Proof.Machine.WebAssembly LABELS proof sweep
            NEEDS python:z3,capstone node|nodejs COMMAND ${semantics} WebAssembly <node>)
    elseif(proof_target STREQUAL "AArch64 Linux")
        add_executable(vintrel_machine ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machine.c)
        target_link_libraries(vintrel_machine PRIVATE vintrel_build_flags)
        target_compile_features(vintrel_machine PRIVATE c_std_99)
        vintrel_add_check(NAME Proof.Machine.AArch64 LABELS proof sweep
            NEEDS python:z3,capstone aarch64-linux-gnu-as
            COMMAND ${semantics} --assembler <aarch64-linux-gnu-as> AArch64
                ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vintrel_machine>)
    elseif(proof_target STREQUAL "x86-64 Linux" AND NOT CMAKE_CROSSCOMPILING)
        add_executable(vintrel_machine ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machine.c)
        target_link_libraries(vintrel_machine PRIVATE vintrel_build_flags)
        target_compile_features(vintrel_machine PRIVATE c_std_99)
        vintrel_add_check(NAME Proof.Machine.x86-64 LABELS proof sweep NEEDS python:z3,capstone as
            COMMAND ${semantics} x86-64 $<TARGET_FILE:vintrel_machine>)
        # The other translators, for the exhaustive run: AArch64 under qemu, WebAssembly under
        # Node.js.
        set(aarch64_machine ${CMAKE_CURRENT_BINARY_DIR}/vintrel_machine_aarch64)
        vintrel_resolve(aarch64-linux-gnu-gcc)
        if(found)
            add_custom_command(OUTPUT ${aarch64_machine}
                COMMAND ${value} -std=c99 -O2 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machine.c
                    -o ${aarch64_machine}
                DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machine.c VERBATIM)
            add_custom_target(vintrel_machine_aarch64 ALL DEPENDS ${aarch64_machine})
        endif()
        vintrel_add_check(NAME Proof.Machine.AArch64 LABELS proof exhaustive
            NEEDS python:z3,capstone aarch64-linux-gnu-gcc aarch64-linux-gnu-as qemu-aarch64
            COMMAND ${semantics} --assembler <aarch64-linux-gnu-as> AArch64
                ${VINTREL_AARCH64_RUNNER} ${aarch64_machine})
        vintrel_add_check(NAME Proof.Machine.WebAssembly LABELS proof exhaustive
            NEEDS python:z3,capstone node|nodejs COMMAND ${semantics} WebAssembly <node>)
    endif()
endfunction()
