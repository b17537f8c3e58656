# ABI.Baseline: the ABI of vintrel_checked_library against the 1.x baseline
# (abi/libvintrel.so.1.abi), read from its debug information, which lies in the file itself or,
# for a stripped one, in vintrel_debug_dir. The baseline is x86-64's: native x86-64 ELF builds,
# uninstrumented. The unit tests check builds that carry debug information; the package tests
# the Debian build, whose debug symbols package carries it.
if(NOT CMAKE_CROSSCOMPILING AND NOT VINTREL_INSTRUMENTED AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    find_program(ABIDW_PROGRAM abidw)
    find_program(ABIDIFF_PROGRAM abidiff)
    if(NOT vintrel_debug_dir AND NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
        message(STATUS "Skipping ABI.Baseline: a '${CMAKE_BUILD_TYPE}' build has no debug "
            "information to read the ABI from")
    elseif(ABIDW_PROGRAM AND ABIDIFF_PROGRAM)
        add_test(NAME ABI.Baseline COMMAND ${CMAKE_COMMAND} -DABIDW=${ABIDW_PROGRAM}
            -DABIDIFF=${ABIDIFF_PROGRAM} -DBASELINE=${PROJECT_SOURCE_DIR}/abi/libvintrel.so.1.abi
            -DLIBRARY=${vintrel_checked_library} -DDEBUG_DIR=${vintrel_debug_dir}
            -P ${PROJECT_SOURCE_DIR}/tests/abi_check.cmake)
    else()
        vintrel_skip("ABI.Baseline (the ABI against abi/libvintrel.so.1.abi)" abigail-tools)
    endif()
endif()
