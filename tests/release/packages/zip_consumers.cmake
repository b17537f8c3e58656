# Unpacks the Windows zip into a fresh folder and builds three programs against it the ways a
# Windows user would, each run under Wine with the zip's DLL beside it: a MinGW C program linked
# with -lvintrel, an MSVC-style link of clang's COFF object with vintrel.lib, and a CMake project
# that finds the package in the zip.
#   cmake -DZIP=... -DSOURCE_DIR=... -DWINE=... -DPREFIX=WINEPREFIX -DC_COMPILER=...
#         -DTOOLCHAIN_FILE=... -DCLANG=... -DLLD_LINK=... -DLLVM_DLLTOOL=... -P zip_consumers.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../../run.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../abi/msvc_link.cmake)

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} -all)
unset(ENV{DISPLAY})

vintrel_scratch(work zip-consumers)
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${work})
file(GLOB root LIST_DIRECTORIES true ${work}/*)
set(bin ${root}/bin)

# MinGW: the example program, linked with -lvintrel from the zip's lib/.
vintrel_run(output ${C_COMPILER} -std=c99 -Wall -Werror -I${root}/include
    ${SOURCE_DIR}/examples/worked_example.c -L${root}/lib -lvintrel -o ${bin}/worked_example.exe)
vintrel_run(output ${WINE} ${bin}/worked_example.exe)
file(READ ${SOURCE_DIR}/examples/expected_output.txt expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the MinGW program printed:\n${output}")
endif()

# MSVC-style: COFF object, lld-link and the zip's short-import library vintrel.lib.
vintrel_msvc_link(${bin}/msvc_caller.exe ${root}/include ${root}/lib/vintrel.lib ${work})
vintrel_run(output ${WINE} ${bin}/msvc_caller.exe) # its exit code counts the wrong answers

# CMake: find_package(vintrel 1) from the zip's package files, the program put beside the DLL.
vintrel_run(output ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/../consumer -B ${work}/cmake
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -Dvintrel_DIR=${root}/lib/cmake/vintrel
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
vintrel_run(output ${CMAKE_COMMAND} --build ${work}/cmake)
vintrel_run(output ${WINE} ${bin}/consumer.exe)
if(NOT output STREQUAL "exchanged? yes\nas given? no\n")
    message(FATAL_ERROR "the find_package consumer printed:\n${output}")
endif()

file(REMOVE_RECURSE ${work})
message(STATUS "the zip serves MinGW, an MSVC-style link and find_package")
