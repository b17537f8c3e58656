# The version, its state and its date agree wherever they are written: the header (its numbers,
# and VINTREL_VERSION_DEV between releases), NEWS.md's newest entry (where the notes live), the
# Rust crates' manifests, debian/changelog's newest entry and the manual pages' title lines; and
# debian/copyright's licence text is LICENSE's. A release is dated in NEWS.md and signed on that
# day in the changelog, for unstable; the development version of the coming release is
# "(unreleased)" in NEWS.md and UNRELEASED in the changelog, which with the manual pages carries
# the day it began.
# The header's exports, which the build writes into its export lists, are the functions that
# debian/libvintrel1.symbols lists (dpkg reads that file from the source tree), that the ABI
# baseline of the header's major version holds (abidw wrote it) and that have a manual page:
# files whose formats are dpkg's and abidw's, so checked here rather than written from the header.
#   cmake -DSOURCE_DIR=... -DHEADER_VERSION=X.Y.Z -DHEADER_DEV=0|1 -DEXPORTS=a,b
#         -P release_notes.cmake
# HEADER_VERSION, HEADER_DEV and EXPORTS are what the build read from the header.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/changelog-epoch.cmake)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

# Fails unless WHAT, which says the value SAYS, marks a development version exactly when the
# header does: where it says MARK.
function(agree_on_state what says mark)
    if(HEADER_DEV AND NOT says STREQUAL mark)
        fail("the header is the development version of ${HEADER_VERSION}, but ${what} says "
            "'${says}', not '${mark}'")
    elseif(NOT HEADER_DEV AND says STREQUAL mark)
        fail("the header is the release ${HEADER_VERSION}, but ${what} says '${mark}'")
    endif()
endfunction()

file(READ ${SOURCE_DIR}/NEWS.md news)
if(NOT news MATCHES "\n## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+-[0-9]+-[0-9]+|unreleased)\\)\n")
    fail("NEWS.md has no entry headed '## X.Y.Z (YYYY-MM-DD)' or '## X.Y.Z (unreleased)'")
endif()
set(version ${CMAKE_MATCH_1})
set(news_date ${CMAKE_MATCH_2})
if(NOT HEADER_VERSION STREQUAL version)
    fail("the header's version is ${HEADER_VERSION}, NEWS.md's newest ${version}")
endif()
agree_on_state("NEWS.md's newest heading" ${news_date} unreleased)
vintrel_version_spellings(${version} "${HEADER_DEV}" spelt)

# The Rust crates carry their version in their manifests, as cargo requires; the wheel and the
# npm package take theirs from the header when they are built.
foreach(crate IN ITEMS vintrel-sys vintrel)
    file(READ ${SOURCE_DIR}/bindings/rust/${crate}/Cargo.toml manifest)
    if(NOT manifest MATCHES "\nversion = \"${spelt_SEMVER}\"\n")
        fail("bindings/rust/${crate}/Cargo.toml is not at version ${spelt_SEMVER}")
    endif()
endforeach()
if(NOT manifest MATCHES "vintrel-sys = { version = \"=${spelt_SEMVER}\"")
    fail("bindings/rust/vintrel/Cargo.toml does not ask for vintrel-sys ${spelt_SEMVER}")
endif()

# debian/changelog: "vintrel (VERSION) DISTRIBUTION; ...", then " -- NAME <MAIL>  Day, DD Mon
# YYYY ...", the day the release's date, or for a development version the day it began.
file(STRINGS ${SOURCE_DIR}/debian/changelog changelog)
list(GET changelog 0 first)
string(REPLACE "." "\\." debian_pattern "${spelt_DEBIAN}")
if(NOT first MATCHES "^vintrel \\(${debian_pattern}\\) ([^;]+);")
    fail("debian/changelog's newest entry is '${first}', not version ${spelt_DEBIAN}")
endif()
agree_on_state("debian/changelog's newest entry" ${CMAKE_MATCH_1} UNRELEASED)
changelog_day(${SOURCE_DIR}/debian/changelog date)
if(NOT HEADER_DEV AND NOT date STREQUAL news_date)
    fail("debian/changelog's newest entry is signed on ${date}, NEWS.md dates it ${news_date}")
endif()

file(GLOB pages ${SOURCE_DIR}/docs/man/*.3)
foreach(page IN LISTS pages)
    file(STRINGS ${page} title REGEX "^\\.TH ")
    if(NOT title MATCHES " ${date} \"vintrel ${spelt_SEMVER}\" ")
        fail("${page}'s title line '${title}' does not name ${date} and ${spelt_SEMVER}")
    endif()
endforeach()

# debian/copyright holds LICENSE's permission text, one space in, blank lines as " .".
file(STRINGS ${SOURCE_DIR}/LICENSE licence)
list(FILTER licence EXCLUDE REGEX "^(MIT License|Copyright .*|)$")
file(STRINGS ${SOURCE_DIR}/debian/copyright copyright)
list(FILTER copyright INCLUDE REGEX "^ ")
list(FILTER copyright EXCLUDE REGEX "^ \\.$")
list(TRANSFORM copyright REPLACE "^ " "")
if(NOT licence STREQUAL copyright)
    fail("debian/copyright's licence text differs from LICENSE")
endif()

string(REPLACE "," ";" EXPORTS "${EXPORTS}")
file(STRINGS ${SOURCE_DIR}/debian/libvintrel1.symbols symbols REGEX "^ [A-Za-z_0-9]+@Base ")
list(TRANSFORM symbols REPLACE "^ ([A-Za-z_0-9]+)@Base .*" "\\1")
list(SORT symbols)
if(NOT symbols STREQUAL EXPORTS)
    fail("debian/libvintrel1.symbols lists [${symbols}], the header exports [${EXPORTS}]")
endif()
string(REGEX MATCH "^[0-9]+" major "${version}")
set(baseline ${SOURCE_DIR}/abi/libvintrel.so.${major}.abi)
file(STRINGS ${baseline} abi_symbols REGEX "<elf-symbol name='[^']+' type='func-type'")
list(TRANSFORM abi_symbols REPLACE ".*<elf-symbol name='([^']+)'.*" "\\1")
list(SORT abi_symbols)
if(NOT abi_symbols STREQUAL EXPORTS)
    fail("${baseline} holds the functions [${abi_symbols}], the header exports [${EXPORTS}]")
endif()
list(TRANSFORM pages REPLACE ".*/([^/]+)\\.3$" "\\1")
list(SORT pages)
if(NOT pages STREQUAL EXPORTS)
    fail("docs/man has pages for [${pages}], the header exports [${EXPORTS}]")
endif()
message(STATUS "version ${spelt_SEMVER} of ${date} and the exports agree everywhere")
