# Checks that a release file holds exactly the files it should: nothing from the tests or the
# benchmark, the runtime package without the header or the unversioned link, a DLL without debug
# sections, Debian's fields as dpkg reads them; and that the README's table of release files
# names every file it holds.
#   cmake -DPACKAGE=FILE -DKIND=tar|zip|runtime-deb|development-deb|debug-deb -DLIBDIR=lib/...
#         -DVERSION=X.Y.Z -DDEBIAN_VERSION=... -DHWCAPS=LEVEL,... -DWITH_HWCAPS=ON|OFF
#         -DREADME=README.md -DEXPORTS=NAME,... [-DOBJDUMP=...] -P contents.cmake
# VERSION is the version's numbers, which the library's file name carries; DEBIAN_VERSION the
# Debian packages' version. EXPORTS are the header's functions, as the build read them: each has
# its manual page.
# With WITH_HWCAPS the runtime package and the tar.gz hold each glibc-hwcaps variant too.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" HWCAPS "${HWCAPS}")
string(REPLACE "," ";" EXPORTS "${EXPORTS}")

include(${CMAKE_CURRENT_LIST_DIR}/../../run.cmake)

set(cmake_files cmake/vintrel/vintrelConfig.cmake cmake/vintrel/vintrelConfigVersion.cmake
    cmake/vintrel/vintrelTargets.cmake)
list(TRANSFORM EXPORTS REPLACE "(.+)" "share/man/man3/\\1.3" OUTPUT_VARIABLE man_pages)
# The runtime library, its SONAME link and, with WITH_HWCAPS, the same in each variant's folder.
set(runtime_files ${LIBDIR}/libvintrel.so.1 ${LIBDIR}/libvintrel.so.${VERSION})
if(WITH_HWCAPS)
    foreach(level IN LISTS HWCAPS)
        list(APPEND runtime_files ${LIBDIR}/glibc-hwcaps/${level}/libvintrel.so.1
            ${LIBDIR}/glibc-hwcaps/${level}/libvintrel.so.${VERSION})
    endforeach()
endif()

# Every file (not folder) the package holds, relative to its root, and what it must hold.
if(KIND MATCHES "deb$")
    vintrel_run(listing dpkg-deb -c ${PACKAGE})
    string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" rows "${listing}")
    list(TRANSFORM rows REPLACE "^\\./([^ ]+).*\n$" "\\1")
    list(FILTER rows EXCLUDE REGEX "^usr/lib/debug/\\.build-id/.*\\.debug$") # named by its hash
    if(KIND STREQUAL "runtime-deb")
        list(TRANSFORM runtime_files PREPEND usr/ OUTPUT_VARIABLE expected)
        list(APPEND expected usr/share/doc/libvintrel1/copyright
            usr/share/doc/libvintrel1/changelog.gz)
    elseif(KIND STREQUAL "development-deb")
        set(expected include/vintrel.h ${LIBDIR}/libvintrel.so ${LIBDIR}/libvintrel.a
            ${LIBDIR}/pkgconfig/vintrel.pc
            ${cmake_files} ${LIBDIR}/cmake/vintrel/vintrelTargets-none.cmake
            share/doc/libvintrel-dev/copyright share/doc/libvintrel-dev/changelog.gz
            share/doc/libvintrel-dev/NEWS.md.gz share/doc/libvintrel-dev/examples/worked_example.c)
        list(TRANSFORM man_pages APPEND .gz)
        list(APPEND expected ${man_pages})
        list(TRANSFORM expected PREPEND usr/)
        list(TRANSFORM expected REPLACE "^usr/cmake/" "usr/${LIBDIR}/cmake/")
    else()
        set(expected usr/share/doc/libvintrel1-dbgsym)
        if(NOT listing MATCHES "usr/lib/debug/\\.build-id/[0-9a-f][0-9a-f]/[0-9a-f]+\\.debug")
            message(FATAL_ERROR "${PACKAGE} holds no debug file:\n${listing}")
        endif()
    endif()
else()
    vintrel_run(listing ${CMAKE_COMMAND} -E tar tf ${PACKAGE})
    string(REGEX MATCHALL "[^\n]*[^/\n]\n" rows "${listing}")
    list(TRANSFORM rows REPLACE "^[^/]+/(.*)\n$" "\\1") # below the archive's top folder
    list(TRANSFORM cmake_files PREPEND ${LIBDIR}/)
    set(expected LICENSE README.md NEWS.md include/vintrel.h ${LIBDIR}/pkgconfig/vintrel.pc
        ${cmake_files} ${LIBDIR}/cmake/vintrel/vintrelTargets-release.cmake)
    if(KIND STREQUAL "zip")
        list(APPEND expected bin/vintrel.dll ${LIBDIR}/vintrel.lib ${LIBDIR}/libvintrel.dll.a
            ${LIBDIR}/vintrel.def)
    else()
        list(APPEND expected ${LIBDIR}/libvintrel.so ${LIBDIR}/libvintrel.a ${runtime_files}
            ${man_pages})
    endif()
endif()
list(SORT rows)
list(SORT expected)
if(NOT rows STREQUAL expected)
    list(JOIN rows "\n  " have)
    list(JOIN expected "\n  " want)
    message(FATAL_ERROR "${PACKAGE} holds\n  ${have}\nexpected\n  ${want}")
endif()

# The README's row for this file names each file it holds that a user handles (the CMake
# package's files, the documentation folder's and the debug file go by their folder's name).
get_filename_component(package_name ${PACKAGE} NAME)
file(STRINGS ${README} row REGEX "^\\| `${package_name}` \\|")
if(NOT row)
    message(FATAL_ERROR "README.md's table of release files has no row for ${package_name}")
endif()
foreach(file IN LISTS rows)
    if(file MATCHES "(^|/)cmake/vintrel/|^usr/share/doc/|^(LICENSE|README.md|NEWS.md)$")
        continue()
    endif()
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "\\.gz$" "" name "${name}")
    if(file MATCHES "/man3/")
        string(REGEX REPLACE "\\.3$" "(3)" name "${name}")
    endif()
    string(FIND "${row}" "${name}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "README.md's row for ${package_name} does not name ${name}:\n${row}")
    endif()
endforeach()

if(rows MATCHES "/glibc-hwcaps/" AND NOT row MATCHES "glibc-hwcaps")
    message(FATAL_ERROR "README.md's row for ${package_name} does not name its glibc-hwcaps "
        "variants:\n${row}")
endif()

# Debian's fields: sections, multi-arch, dependencies, and the runtime's shlibs, symbols and
# the ldconfig trigger.
if(KIND MATCHES "deb$")
    vintrel_run(fields dpkg-deb -f ${PACKAGE} Section Depends Multi-Arch)
    vintrel_run(control dpkg-deb -I ${PACKAGE})
    set(wanted_section "libs")
    set(wanted_depends "libc6 \\(>= [0-9.]+\\)")
    if(KIND STREQUAL "development-deb")
        set(wanted_section "libdevel")
        string(REPLACE "." "\\." version_pattern "${DEBIAN_VERSION}")
        set(wanted_depends "libvintrel1 \\(= ${version_pattern}\\)")
    elseif(KIND STREQUAL "debug-deb")
        set(wanted_section "debug")
        string(REPLACE "." "\\." version_pattern "${DEBIAN_VERSION}")
        set(wanted_depends "libvintrel1 \\(= ${version_pattern}\\)")
    endif()
    if(NOT fields MATCHES "Section: ${wanted_section}\nDepends: ${wanted_depends}\nMulti-Arch: same\n")
        message(FATAL_ERROR "${package_name} fields:\n${fields}")
    endif()
    if(KIND STREQUAL "runtime-deb" AND (NOT control MATCHES " lines +shlibs"
            OR NOT control MATCHES " lines +symbols" OR NOT control MATCHES " lines +triggers"
            OR control MATCHES "postinst|postrm"))
        message(FATAL_ERROR "runtime package control files:\n${control}")
    endif()
endif()

# The DLL of the zip: no debug sections, and still its version resource.
if(KIND STREQUAL "zip")
    vintrel_scratch(work zip-dll)
    file(ARCHIVE_EXTRACT INPUT ${PACKAGE} DESTINATION ${work} PATTERNS */bin/vintrel.dll)
    file(GLOB dll ${work}/*/bin/vintrel.dll)
    vintrel_run(sections ${OBJDUMP} -h ${dll})
    file(REMOVE_RECURSE ${work})
    if(sections MATCHES "\\.debug" OR NOT sections MATCHES "\\.rsrc")
        message(FATAL_ERROR "vintrel.dll sections:\n${sections}")
    endif()
endif()
message(STATUS "${PACKAGE}: ${KIND} as it should be")
