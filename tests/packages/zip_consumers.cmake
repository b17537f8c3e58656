# Unpacks the Windows zip into a fresh folder and builds three programs against it the ways a
# Windows user would, each run under Wine with the zip's DLL beside it: a MinGW C program linked
# with -lvintrel, an MSVC-style link of clang's COFF object with vintrel.lib, and a CMake project
# that finds the package in the zip.
#   cmake -DZIP=... -DSOURCE_DIR=... -DWINE=... -DPREFIX=WINEPREFIX -DC_COMPILER=...
#         -DTOOLCHAIN_FILE=... -DCLANG=... -DLLD_LINK=... -DLLVM_DLLTOOL=... -P zip_consumers.cmake

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\r\n" "\n" out "${out}") # a Windows program's text-mode output
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} -all)
unset(ENV{DISPLAY})

string(RANDOM LENGTH 8 tag)
set(work /tmp/vintrel-zip-${tag})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${work})
file(GLOB root LIST_DIRECTORIES true ${work}/*)
set(bin ${root}/bin)

# MinGW: the example program, linked with -lvintrel from the zip's lib/.
run(${C_COMPILER} -std=c99 -Wall -Werror -I${root}/include
    ${SOURCE_DIR}/examples/worked_example.c -L${root}/lib -lvintrel -o ${bin}/worked_example.exe)
run(${WINE} ${bin}/worked_example.exe)
file(READ ${SOURCE_DIR}/examples/expected_output.txt expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the MinGW program printed:\n${output}")
endif()

# MSVC-style: COFF object, lld-link and the short-import library vintrel.lib; no C runtime.
run(${CLANG} --target=x86_64-pc-windows-msvc -ffreestanding -O2 -Wall -Wextra -Werror
    -I${root}/include -c ${SOURCE_DIR}/tests/msvc_caller.c -o ${work}/msvc_caller.obj)
run(${LLVM_DLLTOOL} -m i386:x86-64 -d ${SOURCE_DIR}/tests/kernel32.def -l ${work}/kernel32.lib)
run(${LLD_LINK} /nologo /nodefaultlib /entry:start /subsystem:console ${work}/msvc_caller.obj
    ${root}/lib/vintrel.lib ${work}/kernel32.lib /out:${bin}/msvc_caller.exe)
run(${WINE} ${bin}/msvc_caller.exe) # its exit code counts the wrong answers

# CMake: find_package(vintrel 1) from the zip's package files, the program put beside the DLL.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${work}/cmake
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -Dvintrel_DIR=${root}/lib/cmake/vintrel
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
run(${CMAKE_COMMAND} --build ${work}/cmake)
run(${WINE} ${bin}/consumer.exe)
if(NOT output STREQUAL "exchanged? yes\nas given? no\n")
    message(FATAL_ERROR "the find_package consumer printed:\n${output}")
endif()

file(REMOVE_RECURSE ${work})
message(STATUS "the zip serves MinGW, an MSVC-style link and find_package")
