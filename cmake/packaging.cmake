# Release files. CPack makes the archives from the install rules: on Linux a relocatable tar.gz,
# on Windows a zip, each with LICENSE, README.md and NEWS.md at its top, and named with the
# version as semver spells it (X.Y.Z, or X.Y.Z-dev between releases). The release presets install
# into lib/, not Debian's lib/<triplet>/, so that CMake and pkg-config find the tar.gz's files on
# every Linux. Debian's packages come from debian/ through dpkg-buildpackage
# (VINTREL_DEBIAN_PACKAGES, below), as Debian builds a library.
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VENDOR "the vintrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${VINTREL_VERSION_SEMVER})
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
set(package_file_name ${CPACK_PACKAGE_NAME}-${VINTREL_VERSION_SEMVER}-${CPACK_SYSTEM_NAME})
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
    ${PROJECT_DESCRIPTION} ${VINTREL_VERSION_DEBIAN})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/archive-staging.cmake)

# Rebuilds are bit-identical: archive entries carry SOURCE_DATE_EPOCH, which a builder may set
# (tools/make-release sets it to the changelog's time), and which is otherwise the time of
# debian/changelog's newest entry, as Debian's own tools take it: the same in a clone, a source
# tarball and a Debian source package. cmake/CPackOptions.cmake gives it to CPack.
set(CPACK_VINTREL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(CPACK_VINTREL_SOURCE_DATE_EPOCH STREQUAL "")
    include(${PROJECT_SOURCE_DIR}/cmake/changelog-epoch.cmake)
    changelog_epoch(${PROJECT_SOURCE_DIR}/debian/changelog CPACK_VINTREL_SOURCE_DATE_EPOCH)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
include(CPack)

# Debian's packages, built the Debian way from a copy of the sources in the build tree:
# libvintrel1, libvintrel-dev and the debug symbols, with the source package, the .buildinfo and
# the .changes beside them.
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
            -DVERSION=${VINTREL_VERSION_DEBIAN} -DDPKG_BUILDPACKAGE=${DPKG_BUILDPACKAGE_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-packages.cmake
        COMMENT "dpkg-buildpackage: the Debian packages" VERBATIM)
endif()
