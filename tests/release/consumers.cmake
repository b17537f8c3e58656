# Puts vintrel into a fresh folder (consumers-FROM, where the test runs) the way a user would
# get it, then builds programs against those files only, and runs them: a C++ one through
# find_package, with the shared library and with the static one; a C one through pkg-config; and
# with every shared library taken away, a C one through pkg-config --static. The static ones
# must not ask the loader for libvintrel.
#   cmake -DFROM=install -DSOURCE=BUILD_DIR ...        cmake --install of a build tree
#   cmake -DFROM=tar     -DSOURCE=ARCHIVE.tar.gz ...   the release archive, unpacked
#   cmake -DFROM=deb     -DSOURCE="A.deb;B.deb" ...    the Debian packages, dpkg-deb -x
# and always -DSOURCE_DIR=... -DC_COMPILER=... -DCXX_COMPILER=... -DPKG_CONFIG=... -DREADELF=...
#   -P consumers.cmake
# Only the Debian packages use Debian's lib/<triplet> layout: the others are found with CMake
# searching as on a distribution without it.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)

vintrel_scratch(work consumers-${FROM})
set(unpacked "${work}/unpacked")

if(FROM STREQUAL "install")
    vintrel_run(output ${CMAKE_COMMAND} --install "${SOURCE}" --prefix "${unpacked}")
    set(prefix "${unpacked}")
elseif(FROM STREQUAL "tar")
    file(ARCHIVE_EXTRACT INPUT "${SOURCE}" DESTINATION "${unpacked}")
    file(GLOB prefix LIST_DIRECTORIES true "${unpacked}/*")
elseif(FROM STREQUAL "deb")
    foreach(deb IN LISTS SOURCE)
        vintrel_run(output dpkg-deb -x "${deb}" "${unpacked}")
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
        "${libdir}/libvintrel.so.1" "${libdir}/libvintrel.a" "${libdir}/cmake/vintrel/vintrelConfig.cmake"
        "${libdir}/cmake/vintrel/vintrelConfigVersion.cmake"
        "${libdir}/cmake/vintrel/vintrelTargets.cmake")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "missing: ${file}")
    endif()
endforeach()

# Fails unless PROGRAM asks the loader for libvintrel.so.1 (WANTED ON) or does not ask for any
# libvintrel (OFF).
function(check_needed program wanted)
    vintrel_run(dynamic ${READELF} -d -W ${program})
    if(wanted AND NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libvintrel\\.so\\.1\\]")
        message(FATAL_ERROR "${program} does not ask the loader for libvintrel.so.1:\n${dynamic}")
    elseif(NOT wanted AND dynamic MATCHES "libvintrel")
        message(FATAL_ERROR "${program}, linked statically, asks the loader for:\n${dynamic}")
    endif()
endfunction()

# C++ through the CMake package, found from the prefix alone, linked to each library; version 1
# must be found, version 2 must not.
set(multiarch OFF)
if(FROM STREQUAL "deb")
    set(multiarch ON)
endif()
foreach(link IN ITEMS vintrel::vintrel vintrel::vintrel_static)
    vintrel_run(output ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer" -B "${work}/cmake"
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
        -DMULTIARCH=${multiarch} -DLINK=${link})
    vintrel_run(output ${CMAKE_COMMAND} --build "${work}/cmake")
    vintrel_run(output "${work}/cmake/consumer")
    if(NOT output STREQUAL "exchanged? yes\nas given? no\n")
        message(FATAL_ERROR "the find_package consumer of ${link} printed:\n${output}")
    endif()
    if(link STREQUAL "vintrel::vintrel")
        check_needed("${work}/cmake/consumer" ON)
    else()
        check_needed("${work}/cmake/consumer" OFF)
    endif()
endforeach()
file(WRITE "${work}/v2/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(v2 LANGUAGES NONE)
find_package(vintrel 2 CONFIG REQUIRED)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${work}/v2" -B "${work}/v2/build"
    -Dvintrel_DIR=${libdir}/cmake/vintrel RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(vintrel 2) accepted version 1")
endif()

# C through pkg-config, compiling the project's own example program.
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
if(FROM STREQUAL "deb")
    # Installed into /usr, the file names the system's own folders, which pkg-config leaves out
    # as it does for every system library...
    vintrel_run(output ${PKG_CONFIG} --cflags --libs vintrel)
    if(NOT output STREQUAL "-lvintrel \n")
        message(FATAL_ERROR "pkg-config for the Debian packages gives: '${output}'")
    endif()
    # ...and here, unpacked elsewhere, they are found below the unpacked root.
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${unpacked}")
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
endif()
file(READ "${SOURCE_DIR}/examples/expected_output.txt" expected)
function(pkg_config_consumer name) # then pkg-config's options
    vintrel_run(output ${PKG_CONFIG} ${ARGN} vintrel)
    separate_arguments(flags UNIX_COMMAND "${output}")
    vintrel_run(output ${C_COMPILER} -std=c99 "${SOURCE_DIR}/examples/worked_example.c" ${flags}
        "-Wl,-rpath,${libdir}" -o "${work}/${name}")
    vintrel_run(output "${work}/${name}")
    if(NOT output STREQUAL expected)
        message(FATAL_ERROR "the consumer of pkg-config ${ARGN} printed:\n${output}")
    endif()
endfunction()
pkg_config_consumer(c-consumer --cflags --libs)
check_needed("${work}/c-consumer" ON)

# The static library alone: with no shared library present, -lvintrel is the archive.
file(GLOB shared "${libdir}/libvintrel.so*" "${libdir}/glibc-hwcaps/*/libvintrel.so*")
file(REMOVE ${shared})
pkg_config_consumer(static-consumer --static --cflags --libs)
check_needed("${work}/static-consumer" OFF)

file(REMOVE_RECURSE "${work}")
message(STATUS "${FROM}: found and linked by find_package and by pkg-config, shared and static")
