# ABI.Baseline: the ABI of vintrel_checked_library against the 1.x baseline
# (abi/libvintrel.so.1.abi), read from its debug information, which lies in the file itself or,
# for a stripped one, in vintrel_debug_dir. The baseline is x86-64's: native x86-64 ELF builds,
# uninstrumented. This folder checks builds that carry debug information; the package tests the
# Debian build, whose debug symbols package carries it.
if(NOT CMAKE_CROSSCOMPILING AND NOT VINTREL_INSTRUMENTED AND VINTREL_X86_64_LINUX)
    if(NOT vintrel_debug_dir AND NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
        message(STATUS "Skipping ABI.Baseline: a '${CMAKE_BUILD_TYPE}' build has no debug "
            "information to read the ABI from")
    else()
        vintrel_add_check(NAME ABI.Baseline LABELS release ${vintrel_abi_labels}
            NEEDS abidw abidiff PROPERTIES ${vintrel_abi_properties}
            COMMAND ${CMAKE_COMMAND} -DABIDW=<abidw> -DABIDIFF=<abidiff>
                -DBASELINE=${PROJECT_SOURCE_DIR}/abi/libvintrel.so.1.abi
                -DLIBRARY=${vintrel_checked_library} -DDEBUG_DIR=${vintrel_debug_dir}
                -P ${CMAKE_CURRENT_LIST_DIR}/abi_check.cmake)
    endif()
endif()
