# The release's version, date and licence agree wherever they are written: NEWS.md's newest
# entry (where the notes live), the header's version, the Rust crates' manifests,
# debian/changelog's newest entry, the manual pages' title lines, and debian/copyright's licence
# text against LICENSE.
# The header's exports, which the build writes into its export lists, are the functions that
# debian/libvintrel1.symbols lists (dpkg reads that file from the source tree), that the ABI
# baseline of the header's major version holds (abidw wrote it) and that have a manual page:
# files whose formats are dpkg's and abidw's, so checked here rather than written from the header.
#   cmake -DSOURCE_DIR=... -DHEADER_VERSION=X.Y.Z -DEXPORTS=a,b -P release_notes.cmake
# HEADER_VERSION and EXPORTS are what the build read from the header.
cmake_minimum_required(VERSION 3.25)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

file(READ ${SOURCE_DIR}/NEWS.md news)
if(NOT news MATCHES "\n## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)\n")
    fail("NEWS.md has no entry headed '## X.Y.Z (YYYY-MM-DD)'")
endif()
set(version ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_2})
set(month ${CMAKE_MATCH_3})
set(day ${CMAKE_MATCH_4})

if(NOT HEADER_VERSION STREQUAL version)
    fail("the header's version is ${HEADER_VERSION}, NEWS.md's newest ${version}")
endif()

# The Rust crates carry their version in their manifests, as cargo requires; the wheel and the
# npm package take theirs from the header when they are built.
foreach(crate IN ITEMS vintrel-sys vintrel)
    file(READ ${SOURCE_DIR}/bindings/rust/${crate}/Cargo.toml manifest)
    if(NOT manifest MATCHES "\nversion = \"${version}\"\n")
        fail("bindings/rust/${crate}/Cargo.toml is not at version ${version}")
    endif()
endforeach()
if(NOT manifest MATCHES "vintrel-sys = { version = \"=${version}\"")
    fail("bindings/rust/vintrel/Cargo.toml does not ask for vintrel-sys ${version}")
endif()

# debian/changelog: "vintrel (VERSION) ...", then " -- NAME <MAIL>  Day, DD Mon YYYY ...".
file(STRINGS ${SOURCE_DIR}/debian/changelog changelog)
list(GET changelog 0 first)
if(NOT first MATCHES "^vintrel \\(${version}\\) ")
    fail("debian/changelog's newest entry is '${first}', not version ${version}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 signed)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
math(EXPR day_number "${day}")
if(NOT signed MATCHES "  [A-Z][a-z][a-z], 0?${day_number} ${month_name} ${year} ")
    fail("debian/changelog's newest entry is dated '${signed}', NEWS.md's ${year}-${month}-${day}")
endif()

file(GLOB pages ${SOURCE_DIR}/docs/man/*.3)
foreach(page IN LISTS pages)
    file(STRINGS ${page} title REGEX "^\\.TH ")
    if(NOT title MATCHES " ${year}-${month}-${day} \"vintrel ${version}\" ")
        fail("${page}'s title line '${title}' does not name ${year}-${month}-${day} and ${version}")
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
message(STATUS "version ${version} of ${year}-${month}-${day} and the exports agree everywhere")
