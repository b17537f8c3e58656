# Installs the built library into a fresh prefix outside the source tree and builds two programs
# against the installed files only: a C++ one through find_package and a C one through pkg-config.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DLIBDIR=... -DC_COMPILER=... -DCXX_COMPILER=...
#         -DPKG_CONFIG=... -P install_consumers.cmake

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

string(RANDOM LENGTH 8 tag)
set(work "/tmp/vintrel-consumers-${tag}")
set(prefix "${work}/prefix")
file(REMOVE_RECURSE "${work}")

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(installed IN ITEMS
        include/vintrel.h
        ${LIBDIR}/libvintrel.so ${LIBDIR}/libvintrel.so.1
        ${LIBDIR}/cmake/vintrel/vintrelConfig.cmake
        ${LIBDIR}/cmake/vintrel/vintrelConfigVersion.cmake
        ${LIBDIR}/cmake/vintrel/vintrelTargets.cmake
        ${LIBDIR}/pkgconfig/vintrel.pc)
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

# C++ through the CMake package; version 1 must be found, version 2 must not.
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
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run(${PKG_CONFIG} --cflags --libs vintrel)
separate_arguments(flags UNIX_COMMAND "${output}")
run(${C_COMPILER} -std=c99 "${SOURCE_DIR}/examples/worked_example.c" ${flags}
    "-Wl,-rpath,${prefix}/${LIBDIR}" -o "${work}/c-consumer")
run("${work}/c-consumer")
if(NOT output MATCHES "exchanged\\? yes\n.*as given\\? no\n")
    message(FATAL_ERROR "the pkg-config consumer printed:\n${output}")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "installed, found and linked by find_package and by pkg-config")
