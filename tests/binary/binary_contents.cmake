# vintrel_check_binary(NAME LIBRARY [ARCHIVE] [BASELINE_ONLY] [LANE_FORM] [LABELS ...]
#                      [PROPERTIES ...]):
# a check NAME, labelled binary, that reads what the library file LIBRARY holds with the binary
# tools (check_binary.cmake): its exports (the header's, VINTREL_EXPORTS), its dependencies, and
# no data or load-time work of its own, against an empty library built the same way as the
# baseline for what the toolchain puts in every shared object. Optimised x86-64 and
# AArch64 code is also checked for conditional branches; 32-bit x86 has no 64-bit registers, and
# GCC selects 64-bit values there with branches. BASELINE_ONLY: the x86-64 library must run on
# every x86-64 CPU, with no instruction beyond the baseline's SSE2 (the release files' library).
# LANE_FORM: vintrel must be the lane form, which shuffles bytes (a glibc-hwcaps variant).
# ARCHIVE: LIBRARY is the static library: the same checks of the symbols a link sees.
# Instrumented builds carry their runtimes' hooks, so only plain builds are checked.
include_guard(GLOBAL)

function(vintrel_check_binary name library)
    cmake_parse_arguments(PARSE_ARGV 2 arg "ARCHIVE;BASELINE_ONLY;LANE_FORM" "" "LABELS;PROPERTIES")
    if(VINTREL_INSTRUMENTED)
        return()
    endif()
    if(VINTREL_X86_64 OR VINTREL_AARCH64)
        set(branch_free "$<CONFIG:Release,RelWithDebInfo>")
    else()
        message(STATUS "${name} leaves out the branch check on ${CMAKE_SYSTEM_PROCESSOR}")
        set(branch_free OFF)
    endif()
    if(NOT TARGET vintrel_empty)
        add_library(vintrel_empty SHARED ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/empty.c)
        set_target_properties(vintrel_empty PROPERTIES C_VISIBILITY_PRESET hidden)
    endif()
    list(JOIN VINTREL_EXPORTS "," exports)
    vintrel_add_check(NAME ${name} LABELS binary ${arg_LABELS}
        PROPERTIES ${arg_PROPERTIES}
        COMMAND ${CMAKE_COMMAND} -DPE=${WIN32} -DBRANCH_FREE=${branch_free}
            -DBASELINE_ONLY=${arg_BASELINE_ONLY} -DLANE_FORM=${arg_LANE_FORM}
            -DARCHIVE=${arg_ARCHIVE}
            -DEXPORTS=${exports} -DNM=${CMAKE_NM} -DREADELF=${CMAKE_READELF}
            -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=${library} -DBASELINE=$<TARGET_FILE:vintrel_empty>
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_binary.cmake)
endfunction()
