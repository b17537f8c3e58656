# The version, written once in the public header (tools/set-version writes it), and its
# spelling in each ecosystem. Between releases the header says VINTREL_VERSION_DEV 1: the tree is
# the development version of the coming release X.Y.Z, which every ecosystem sorts before X.Y.Z
# itself, so that nothing built from it passes for the release:
#   numbers  X.Y.Z        CMake's project and package version, the library's real file name
#   semver   X.Y.Z-dev    the archives' and the source tarball's names, npm, the Rust crates, the
#                         manual pages and the DLL's version resource
#   debian   X.Y.Z~dev    the Debian packages (UNRELEASED in debian/changelog) and pkg-config,
#                         whose pkgconf sorts ~ first as dpkg does
#   python   X.Y.Z.dev0   the wheels and the Python source distribution (PEP 440)
# A release spells all four X.Y.Z.
include_guard(GLOBAL)

# vintrel_version_spellings(NUMBERS DEV PREFIX): PREFIX_SEMVER, PREFIX_DEBIAN and PREFIX_PYTHON
# of version NUMBERS (X.Y.Z), a development version when DEV is true.
function(vintrel_version_spellings numbers dev prefix)
    set(semver ${numbers})
    set(debian ${numbers})
    set(python ${numbers})
    if(dev)
        string(APPEND semver -dev)
        string(APPEND debian ~dev)
        string(APPEND python .dev0)
    endif()
    set(${prefix}_SEMVER ${semver} PARENT_SCOPE)
    set(${prefix}_DEBIAN ${debian} PARENT_SCOPE)
    set(${prefix}_PYTHON ${python} PARENT_SCOPE)
endfunction()

# vintrel_read_version(HEADER PREFIX): the header's PREFIX_MAJOR, _MINOR, _PATCH and _DEV (0 or
# 1), PREFIX itself (the numbers) and the spellings above.
function(vintrel_read_version header prefix)
    file(STRINGS ${header} lines REGEX "^#define VINTREL_VERSION_(MAJOR|MINOR|PATCH|DEV) ")
    foreach(part IN ITEMS MAJOR MINOR PATCH DEV)
        if(NOT lines MATCHES "VINTREL_VERSION_${part} ([0-9]+)")
            message(FATAL_ERROR "${header} does not define VINTREL_VERSION_${part}")
        endif()
        set(${part} ${CMAKE_MATCH_1})
        set(${prefix}_${part} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endforeach()
    if(NOT DEV MATCHES "^[01]$")
        message(FATAL_ERROR "${header}: VINTREL_VERSION_DEV is ${DEV}, not 0 or 1")
    endif()
    set(numbers ${MAJOR}.${MINOR}.${PATCH})
    set(${prefix} ${numbers} PARENT_SCOPE)
    vintrel_version_spellings(${numbers} ${DEV} spelt)
    foreach(kind IN ITEMS SEMVER DEBIAN PYTHON)
        set(${prefix}_${kind} ${spelt_${kind}} PARENT_SCOPE)
    endforeach()
endfunction()

# cmake -P cmake/version.cmake prints the header's version for scripts: NUMBERS DEV SEMVER DEBIAN
# PYTHON, on one line.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vintrel_read_version(${CMAKE_CURRENT_LIST_DIR}/../include/vintrel.h v)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
        "${v} ${v_DEV} ${v_SEMVER} ${v_DEBIAN} ${v_PYTHON}")
endif()
