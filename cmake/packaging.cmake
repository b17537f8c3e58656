# Release packages, made by CPack from the install rules: on Linux a relocatable tar.gz and Debian's
# split of a library into libvintrel1 (runtime) and libvintrel-dev (development); on Windows a
# zip. The archives carry LICENSE and README.md at the top; each Debian package carries the
# licence as its copyright file. cmake/CPackOptions.cmake picks each generator's components.
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VENDOR "the vintrel authors")
set(CPACK_PACKAGE_CONTACT "the vintrel authors <maintainers@users.noreply.c-seed-96d03da4.example>")
set(deb_runtime libvintrel${PROJECT_VERSION_MAJOR})
set(deb_development libvintrel-dev)

install(FILES LICENSE README.md DESTINATION . COMPONENT archive_documents EXCLUDE_FROM_ALL)
if(NOT WIN32)
    # Debian's copyright file: the licence in the machine-readable format.
    file(STRINGS LICENSE license_lines)
    list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
    list(POP_FRONT license_lines) # the blank line after the copyright
    set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: vintrel\n\nFiles: *\nCopyright: 2026 the vintrel authors\nLicense: MIT\n")
    foreach(line IN LISTS license_lines)
        if(line STREQUAL "")
            list(APPEND copyright " .\n")
        else()
            list(APPEND copyright " ${line}\n")
        endif()
    endforeach()
    list(JOIN copyright "" copyright)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright "${copyright}")
    # A native package's changelog, compressed as Debian's tools expect (-9, no timestamp).
    file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog "vintrel (${PROJECT_VERSION}) unstable; \
urgency=medium

  * First release.

 -- ${CPACK_PACKAGE_CONTACT}  Tue, 22 Dec 2026 12:00:00 +0000
")
    find_program(GZIP_PROGRAM gzip REQUIRED)
    execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
        OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
    foreach(component IN ITEMS runtime development)
        install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
            ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${deb_${component}}
            COMPONENT deb_${component}_documents EXCLUDE_FROM_ALL)
    endforeach()
    # ldconfig runs from dpkg's trigger (CPack's own scripts call it as well). The symbols file
    # tells dpkg-shlibdeps of dependent packages since when each exported function exists.
    file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
    file(WRITE ${PROJECT_BINARY_DIR}/debian/symbols "libvintrel.so.${PROJECT_VERSION_MAJOR} \
${deb_runtime} #MINVER#\n* Build-Depends-Package: ${deb_development}\n \
is_valid_date@Base 1.0.0\n vintrel@Base 1.0.0\n")
endif()

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(package_file_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${package_file_name})

# One Debian package per group: the runtime group and the development group, each with its
# copyright file.
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_RUNTIME_GROUP runtime)
set(CPACK_COMPONENT_DEB_RUNTIME_DOCUMENTS_GROUP runtime)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_DEB_DEVELOPMENT_DOCUMENTS_GROUP development)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON) # Depends from dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${deb_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers
    ${PROJECT_BINARY_DIR}/debian/symbols)
set(about "vintrel answers whether a date is a real date of the proleptic
Gregorian calendar, and whether it lies within an inclusive range of two
dates, for every 32-bit year. It is called through a plain C ABI from any
language.
")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${about}
This package holds the shared library.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${about}
This package holds the header, the CMake package and the pkg-config file.")

include(CPack)
