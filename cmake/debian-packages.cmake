# Builds the Debian source and binary packages as Debian does: copies the source tree's files
# (tools/source-files: those git tracks, those of the source tarball, or else all but build
# output) into WORK/vintrel-VERSION and runs dpkg-buildpackage there, which leaves the source
# package (.dsc and .tar.xz), the .deb files, the .buildinfo and the .changes in WORK, and its
# output in WORK/dpkg-buildpackage.log. Version, date and SOURCE_DATE_EPOCH come from
# debian/changelog.
#   cmake -DSOURCE_DIR=... -DWORK=... -DVERSION=... -DDPKG_BUILDPACKAGE=... -P debian-packages.cmake
# The same sources give the same files whoever builds them: the copies' modes are fixed, the
# build runs in the C.UTF-8 locale with nothing of the builder's locale, loader path or make
# flags (the .buildinfo records each of them), and the .buildinfo's Build-Date is the
# changelog's date, as every other time in the packages, before the .changes lists it.
cmake_minimum_required(VERSION 3.25)
set(tree ${WORK}/vintrel-${VERSION})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree})
execute_process(COMMAND ${SOURCE_DIR}/tools/source-files OUTPUT_VARIABLE files
    COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
foreach(file IN LISTS files)
    if(file AND EXISTS ${SOURCE_DIR}/${file})
        get_filename_component(folder ${tree}/${file} DIRECTORY)
        file(COPY ${SOURCE_DIR}/${file} DESTINATION ${folder})
    endif()
endforeach()
# The files' modes as a umask of 022 gives them, whatever the builder's: the source package
# records them. (Their times are clamped to the changelog's by dpkg itself.)
execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
set(unset "")
foreach(variable IN ITEMS MAKEFLAGS MFLAGS SOURCE_DATE_EPOCH DESTDIR LD_LIBRARY_PATH LANG
        LANGUAGE LOCPATH LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES LC_PAPER
        LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION)
    list(APPEND unset --unset=${variable})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${unset} LC_ALL=C.UTF-8 TZ=UTC
        ${DPKG_BUILDPACKAGE} -us -uc --no-sign
        "--hook-changes=sed -i \"s/^Build-Date: .*/Build-Date: $(dpkg-parsechangelog -SDate)/\" ../*.buildinfo"
    WORKING_DIRECTORY ${tree} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(WRITE ${WORK}/dpkg-buildpackage.log "${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildpackage failed (${rc}):\n${out}")
endif()
file(GLOB built ${WORK}/*.deb ${WORK}/*.dsc)
message(STATUS "Debian packages:\n  ${built}")
