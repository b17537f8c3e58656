# Builds the Debian source and binary packages as Debian does: copies the source tree into
# WORK/vintrel-VERSION (the committed files of a git checkout; anything but build output
# otherwise) and runs dpkg-buildpackage there, which leaves the source package (.dsc and
# .tar.xz), the .deb files, the .buildinfo and the .changes in WORK. Version, date and
# SOURCE_DATE_EPOCH come from debian/changelog.
#   cmake -DSOURCE_DIR=... -DWORK=... -DVERSION=... -DDPKG_BUILDPACKAGE=... [-DGIT=...]
#         -P debian-packages.cmake
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/vintrel-${VERSION})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree})
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT} ls-files WORKING_DIRECTORY ${SOURCE_DIR}
        OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" files "${files}")
    foreach(file IN LISTS files)
        if(file AND EXISTS ${SOURCE_DIR}/${file})
            get_filename_component(folder ${tree}/${file} DIRECTORY)
            file(COPY ${SOURCE_DIR}/${file} DESTINATION ${folder})
        endif()
    endforeach()
else()
    file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    list(REMOVE_ITEM entries build .git)
    foreach(entry IN LISTS entries)
        file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${tree}
            PATTERN node_modules EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN target EXCLUDE)
    endforeach()
endif()
# The files' modes as a umask of 022 gives them, whatever the builder's: the source package
# records them. (Their times are clamped to the changelog's by dpkg itself.)
execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
# dpkg-buildpackage's own make must not join this build's job server.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
        --unset=SOURCE_DATE_EPOCH --unset=DESTDIR
        ${DPKG_BUILDPACKAGE} -us -uc --no-sign
    WORKING_DIRECTORY ${tree} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildpackage failed (${rc}):\n${out}")
endif()
file(GLOB built ${WORK}/*.deb ${WORK}/*.dsc)
message(STATUS "Debian packages:\n  ${built}")
