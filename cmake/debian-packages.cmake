# Builds the Debian packages as Debian does: copies what the package build reads into
# WORK/vintrel-VERSION and runs dpkg-buildpackage there, which leaves the .deb files, the
# .buildinfo and the .changes in WORK. Version, date and SOURCE_DATE_EPOCH come from
# debian/changelog.
#   cmake -DSOURCE_DIR=... -DWORK=... -DVERSION=... -DDPKG_BUILDPACKAGE=... -P debian-packages.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/vintrel-${VERSION})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree})
foreach(entry IN ITEMS CMakeLists.txt LICENSE README.md NEWS.md cmake debian docs include src)
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${tree})
endforeach()
# dpkg-buildpackage's own make must not join this build's job server.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
        --unset=SOURCE_DATE_EPOCH --unset=DESTDIR
        ${DPKG_BUILDPACKAGE} -b -us -uc --no-sign
    WORKING_DIRECTORY ${tree} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildpackage failed (${rc}):\n${out}")
endif()
file(GLOB debs ${WORK}/*.deb)
message(STATUS "Debian packages:\n  ${debs}")
