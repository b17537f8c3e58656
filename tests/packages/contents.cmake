# Checks that a release package holds exactly the files it should: nothing from the tests or the
# benchmark, the runtime package without the header or the unversioned link, a DLL without debug
# sections, Debian's fields as dpkg reads them.
#   cmake -DPACKAGE=FILE -DKIND=tar|runtime-deb|development-deb|zip -DLIBDIR=lib/...
#         [-DOBJDUMP=...] -P contents.cmake

function(run out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(cmake_files cmake/vintrel/vintrelConfig.cmake cmake/vintrel/vintrelConfigVersion.cmake
    cmake/vintrel/vintrelTargets.cmake cmake/vintrel/vintrelTargets-release.cmake)
list(TRANSFORM cmake_files PREPEND ${LIBDIR}/)
set(docs ${DOCDIR}/copyright ${DOCDIR}/changelog.gz)

# Every file (not folder) the package holds, relative to its root, and what it must hold.
if(KIND MATCHES "deb$")
    run(listing dpkg-deb -c ${PACKAGE})
    string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" rows "${listing}")
    list(TRANSFORM rows REPLACE "^\\./([^ ]+).*\n$" "\\1")
    if(KIND STREQUAL "runtime-deb")
        set(expected usr/${LIBDIR}/libvintrel.so.1 usr/${LIBDIR}/libvintrel.so.1.0.0)
    else()
        set(expected usr/include/vintrel.h usr/${LIBDIR}/libvintrel.so
            usr/${LIBDIR}/pkgconfig/vintrel.pc)
        list(APPEND expected ${cmake_files})
        list(TRANSFORM expected REPLACE "^${LIBDIR}/" "usr/${LIBDIR}/")
    endif()
    list(APPEND expected ${docs})
else()
    run(listing ${CMAKE_COMMAND} -E tar tf ${PACKAGE})
    string(REGEX MATCHALL "[^\n]*[^/\n]\n" rows "${listing}")
    list(TRANSFORM rows REPLACE "^[^/]+/(.*)\n$" "\\1") # below the archive's top folder
    set(expected LICENSE README.md include/vintrel.h ${LIBDIR}/pkgconfig/vintrel.pc
        ${cmake_files})
    if(KIND STREQUAL "zip")
        list(APPEND expected bin/vintrel.dll ${LIBDIR}/vintrel.lib ${LIBDIR}/libvintrel.dll.a
            ${LIBDIR}/vintrel.def)
    else()
        list(APPEND expected ${LIBDIR}/libvintrel.so ${LIBDIR}/libvintrel.so.1
            ${LIBDIR}/libvintrel.so.1.0.0)
    endif()
endif()
list(SORT rows)
list(SORT expected)
if(NOT rows STREQUAL expected)
    list(JOIN rows "\n  " have)
    list(JOIN expected "\n  " want)
    message(FATAL_ERROR "${PACKAGE} holds\n  ${have}\nexpected\n  ${want}")
endif()

# Debian's fields: the split's sections and dependencies, and the runtime's shlibs.
if(KIND STREQUAL "runtime-deb")
    run(section dpkg-deb -f ${PACKAGE} Section)
    run(depends dpkg-deb -f ${PACKAGE} Depends)
    run(control dpkg-deb -I ${PACKAGE})
    if(NOT section STREQUAL "libs\n" OR NOT depends MATCHES "^libc6 \\(>= [0-9.]+\\)\n$"
            OR NOT control MATCHES " lines +shlibs" OR NOT control MATCHES " lines +triggers")
        message(FATAL_ERROR "runtime package fields: Section ${section}Depends ${depends}\n"
            "${control}")
    endif()
elseif(KIND STREQUAL "development-deb")
    run(section dpkg-deb -f ${PACKAGE} Section)
    run(depends dpkg-deb -f ${PACKAGE} Depends)
    if(NOT section STREQUAL "libdevel\n" OR NOT depends MATCHES "^libvintrel1 \\(= 1\\.0\\.0\\)\n$")
        message(FATAL_ERROR "development package fields: Section ${section}Depends ${depends}")
    endif()
endif()

# The DLL of the zip: no debug sections, and still its version resource.
if(KIND STREQUAL "zip")
    string(RANDOM LENGTH 8 tag)
    set(work /tmp/vintrel-zip-${tag})
    file(ARCHIVE_EXTRACT INPUT ${PACKAGE} DESTINATION ${work} PATTERNS */bin/vintrel.dll)
    file(GLOB dll ${work}/*/bin/vintrel.dll)
    run(sections ${OBJDUMP} -h ${dll})
    file(REMOVE_RECURSE ${work})
    if(sections MATCHES "\\.debug" OR NOT sections MATCHES "\\.rsrc")
        message(FATAL_ERROR "vintrel.dll sections:\n${sections}")
    endif()
endif()
message(STATUS "${PACKAGE}: ${KIND} as it should be")
