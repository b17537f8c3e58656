# Release files. CPack makes the archives from the install rules: on Linux a relocatable tar.gz,
# on Windows a zip, each with LICENSE, README.md and NEWS.md at its top. Debian's packages come from
# debian/ through dpkg-buildpackage (VINTREL_DEBIAN_PACKAGES, below), as Debian builds a library.
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VENDOR "the vintrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Stripped as they are packed, but for the DLL, which its Release link strips already: the
# MinGW strip writes a time into the file's header, the link none.
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_STRIP_FILES ON)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(package_file_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${package_file_name})

install(FILES LICENSE README.md NEWS.md DESTINATION . COMPONENT archive_documents EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL runtime development archive_documents)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

# An archive is unpacked anywhere: its pkg-config file names its folders relative to itself, and
# its folders have the same modes whatever the umask (cmake/archive-staging.cmake).
file(RELATIVE_PATH pc_to_root /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
# What the staging script needs to write it: CPack's configuration expands any ${...} in a value.
set(CPACK_VINTREL_PC ${pc_to_root} ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_LIBDIR}
    ${PROJECT_DESCRIPTION} ${PROJECT_VERSION})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/archive-staging.cmake)

# Rebuilds are bit-identical: archive entries carry SOURCE_DATE_EPOCH, which a builder may set,
# and which is otherwise the time of the last commit or, in a tree without git (a source
# tarball, a Debian source package), the date of the newest entry of debian/changelog, as
# Debian's own tools take it. cmake/CPackOptions.cmake gives it to CPack.
set(CPACK_VINTREL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
find_package(Git QUIET)
if(CPACK_VINTREL_SOURCE_DATE_EPOCH STREQUAL "" AND Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE CPACK_VINTREL_SOURCE_DATE_EPOCH
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(CPACK_VINTREL_SOURCE_DATE_EPOCH STREQUAL "")
    include(${PROJECT_SOURCE_DIR}/cmake/changelog-epoch.cmake)
    changelog_epoch(${PROJECT_SOURCE_DIR}/debian/changelog CPACK_VINTREL_SOURCE_DATE_EPOCH)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
include(CPack)

# Debian's packages, built the Debian way from a copy of the sources in the build tree:
# libvintrel1, libvintrel-dev and the debug symbols, with the .changes file beside them.
option(VINTREL_DEBIAN_PACKAGES "Build the Debian packages from debian/ with dpkg-buildpackage" OFF)
if(VINTREL_DEBIAN_PACKAGES)
    find_program(DPKG_BUILDPACKAGE_PROGRAM dpkg-buildpackage)
    if(NOT DPKG_BUILDPACKAGE_PROGRAM)
        message(FATAL_ERROR "VINTREL_DEBIAN_PACKAGES needs dpkg-buildpackage: "
            "apt-get install dpkg-dev debhelper")
    endif()
    set(debian_dir ${PROJECT_BINARY_DIR}/debian-packages)
    add_custom_target(debian_packages ALL
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK=${debian_dir}
            -DVERSION=${PROJECT_VERSION} -DDPKG_BUILDPACKAGE=${DPKG_BUILDPACKAGE_PROGRAM}
            -DGIT=${GIT_EXECUTABLE} -P ${PROJECT_SOURCE_DIR}/cmake/debian-packages.cmake
        COMMENT "dpkg-buildpackage: the Debian packages" VERBATIM)
endif()
