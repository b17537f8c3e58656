# What the built file holds, read with the binary tools: its exports, its dependencies, and no
# data or load-time work of its own. An empty library built the same way is the baseline for what
# the toolchain itself puts in every shared object.
# Instrumented builds carry their runtimes' hooks, so only plain builds are checked. The unit tests
# and the package tests (where it is the released build that is checked) both include this.
# Optimised x86-64 and AArch64 code is also checked for conditional branches; 32-bit x86 has no
# 64-bit registers, and GCC selects 64-bit values there with branches.
# The release files' x86-64 library must also run on every x86-64 CPU: the package tests check that
# it holds no instruction beyond the baseline's SSE2, which a build for x86-64-v2 would bring.
# vintrel_checked_library names the file to check: this build's, or the one a package ships.
if(NOT VINTREL_INSTRUMENTED AND NOT TARGET vintrel_empty)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64|ARM64)$")
        set(branch_free "$<CONFIG:Release,RelWithDebInfo>")
    else()
        message(STATUS "BinaryContents leaves out the branch check on ${CMAKE_SYSTEM_PROCESSOR}")
        set(branch_free OFF)
    endif()
    add_library(vintrel_empty SHARED ${PROJECT_SOURCE_DIR}/tests/empty.c)
    set_target_properties(vintrel_empty PROPERTIES C_VISIBILITY_PRESET hidden)
    set(baseline_only OFF)
    if(VINTREL_PACKAGE_TESTS AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(baseline_only ON)
    endif()
    add_test(NAME BinaryContents
        COMMAND ${CMAKE_COMMAND} -DPE=${WIN32} -DBRANCH_FREE=${branch_free}
            -DBASELINE_ONLY=${baseline_only}
            -DNM=${CMAKE_NM} -DREADELF=${CMAKE_READELF} -DOBJDUMP=${CMAKE_OBJDUMP}
            -DLIBRARY=${vintrel_checked_library} -DBASELINE=$<TARGET_FILE:vintrel_empty>
            -P ${PROJECT_SOURCE_DIR}/tests/check_binary.cmake)
endif()
