# The proof that both functions give the calendar's answers for every input, read from the built
# library's x86-64 machine code: native optimised builds (g++ or clang), uninstrumented. Debug
# code calls its helpers, which the straight-line translator refuses. The lemma program checks,
# for every 32-bit number, the facts the solver is given about divisibility. The unit tests prove
# the default and clang builds; the package tests the library that the Debian packages ship.
# vintrel_checked_library names the library to prove.
find_package(Threads REQUIRED)
if(NOT CMAKE_CROSSCOMPILING AND NOT VINTREL_INSTRUMENTED AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    # An AVX build (-march=native on such a CPU) writes the lane form's vector instructions in
    # VEX encodings, which the translator does not read.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#if defined(__AVX__)\n#error VEX\n#endif\nint main() {}"
        VINTREL_LEGACY_SSE)
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        message(STATUS "Skipping Proof.EveryInput: it reads optimised code, and this build is "
            "'${CMAKE_BUILD_TYPE}'")
    elseif(NOT VINTREL_LEGACY_SSE)
        message(STATUS "Skipping Proof.EveryInput: it reads SSE encodings, and this build targets "
            "AVX; the x86-64-v2 preset proves the lane form")
    else()
        vintrel_find_python(proof_python "z3, capstone")
        if(proof_python)
            add_executable(vintrel_lemmas ${PROJECT_SOURCE_DIR}/tests/proof/lemmas.c)
            target_link_libraries(vintrel_lemmas PRIVATE Threads::Threads vintrel_build_flags)
            target_compile_features(vintrel_lemmas PRIVATE c_std_99)
            add_test(NAME Proof.EveryInput COMMAND ${proof_python}
                ${PROJECT_SOURCE_DIR}/tests/proof/prove.py ${vintrel_checked_library}
                $<TARGET_FILE:vintrel_lemmas>)
            set_tests_properties(Proof.EveryInput PROPERTIES TIMEOUT 600)
        else()
            vintrel_skip("Proof.EveryInput (a solver's proof over every input)"
                "python3-z3 python3-capstone")
        endif()
    endif()
endif()
