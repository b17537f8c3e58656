# Puts vintrel into a fresh folder outside the source tree, the way a user would get it, then
# builds two programs against those files only: a C++ one through find_package and a C one
# through pkg-config, and runs them.
#   cmake -DFROM=install -DSOURCE=BUILD_DIR ...        cmake --install of a build tree
#   cmake -DFROM=tar     -DSOURCE=ARCHIVE.tar.gz ...   the release archive, unpacked
#   cmake -DFROM=deb     -DSOURCE="A.deb;B.deb" ...    the Debian packages, dpkg-deb -x
# and always -DSOURCE_DIR=... -DC_COMPILER=... -DCXX_COMPILER=... -DPKG_CONFIG=...
#   -P consumers.cmake

cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

string(RANDOM LENGTH 8 tag)
set(work "/tmp/vintrel-consumers-${tag}")
set(unpacked "${work}/unpacked")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${unpacked}")

if(FROM STREQUAL "install")
    run(${CMAKE_COMMAND} --install "${SOURCE}" --prefix "${unpacked}")
    set(prefix "${unpacked}")
elseif(FROM STREQUAL "tar")
    file(ARCHIVE_EXTRACT INPUT "${SOURCE}" DESTINATION "${unpacked}")
    file(GLOB prefix LIST_DIRECTORIES true "${unpacked}/*")
elseif(FROM STREQUAL "deb")
    foreach(deb IN LISTS SOURCE)
        run(dpkg-deb -x "${deb}" "${unpacked}")
    endforeach()
    set(prefix "${unpacked}/usr")
else()
    message(FATAL_ERROR "FROM must be install, tar or deb")
endif()

# Wherever the layout put the library (lib/ or Debian's lib/<triplet>/), the pkg-config file
# lies beside it.
file(GLOB_RECURSE pc_files "${prefix}/*/vintrel.pc")
list(LENGTH pc_files count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one vintrel.pc under ${prefix}, found [${pc_files}]")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
get_filename_component(libdir "${pc_dir}" DIRECTORY)
foreach(file IN ITEMS "${prefix}/include/vintrel.h" "${libdir}/libvintrel.so"
        "${libdir}/libvintrel.so.1" "${libdir}/cmake/vintrel/vintrelConfig.cmake"
        "${libdir}/cmake/vintrel/vintrelConfigVersion.cmake"
        "${libdir}/cmake/vintrel/vintrelTargets.cmake")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "missing: ${file}")
    endif()
endforeach()

# C++ through the CMake package, found from the prefix alone; version 1 must be found, version 2
# must not.
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer" -B "${work}/cmake"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run(${CMAKE_COMMAND} --build "${work}/cmake")
run("${work}/cmake/consumer")
if(NOT output STREQUAL "exchanged? yes\nas given? no\n")
    message(FATAL_ERROR "the find_package consumer printed:\n${output}")
endif()
file(WRITE "${work}/v2/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(v2 LANGUAGES NONE)
find_package(vintrel 2 CONFIG REQUIRED)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${work}/v2" -B "${work}/v2/build"
    -DCMAKE_PREFIX_PATH=${prefix} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(vintrel 2) accepted version 1")
endif()

# C through pkg-config, compiling the project's own example program.
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
if(FROM STREQUAL "deb")
    # Installed into /usr, the file names the system's own folders, which pkg-config leaves out
    # as it does for every system library...
    run(${PKG_CONFIG} --cflags --libs vintrel)
    if(NOT output STREQUAL "-lvintrel \n")
        message(FATAL_ERROR "pkg-config for the Debian packages gives: '${output}'")
    endif()
    # ...and here, unpacked elsewhere, they are found below the unpacked root.
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${unpacked}")
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
endif()
run(${PKG_CONFIG} --cflags --libs vintrel)
separate_arguments(flags UNIX_COMMAND "${output}")
run(${C_COMPILER} -std=c99 "${SOURCE_DIR}/examples/worked_example.c" ${flags}
    "-Wl,-rpath,${libdir}" -o "${work}/c-consumer")
run("${work}/c-consumer")
file(READ "${SOURCE_DIR}/examples/expected_output.txt" expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the pkg-config consumer printed:\n${output}")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "${FROM}: found and linked by find_package and by pkg-config")
