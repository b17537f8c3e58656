# An MSVC-style link of msvc_caller.c: clang's COFF object for the MSVC target, linked by lld-link
# against the short-import library vintrel.lib and a kernel32.lib made from kernel32.def, with no
# C runtime; the program's exit code counts the wrong answers. The abi check links it against
# the build's vintrel.lib, the zip's check against the zip's.
#   included:    vintrel_msvc_link(EXE INCLUDE_DIR IMPORT_LIB WORK), with CLANG, LLD_LINK and
#                LLVM_DLLTOOL set
#   as a script: cmake -DCLANG=... -DLLD_LINK=... -DLLVM_DLLTOOL=... -DINCLUDE_DIR=...
#                -DIMPORT_LIB=... -DEXE=... -DWINE=... -DPREFIX=WINEPREFIX -P msvc_link.cmake
#                links it as EXE (beside the DLL, where Windows looks) and runs it under Wine
include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)
set(vintrel_msvc_sources ${CMAKE_CURRENT_LIST_DIR})

function(vintrel_msvc_link exe include_dir import_lib work)
    vintrel_run(ignored ${CLANG} --target=x86_64-pc-windows-msvc -ffreestanding -O2 -Wall -Wextra
        -Werror -I${include_dir} -c ${vintrel_msvc_sources}/msvc_caller.c -o ${work}/msvc_caller.obj)
    vintrel_run(ignored ${LLVM_DLLTOOL} -m i386:x86-64 -d ${vintrel_msvc_sources}/kernel32.def
        -l ${work}/kernel32.lib)
    vintrel_run(ignored ${LLD_LINK} /nologo /nodefaultlib /entry:start /subsystem:console
        ${work}/msvc_caller.obj ${import_lib} ${work}/kernel32.lib /out:${exe})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vintrel_scratch(work msvc-link)
    vintrel_msvc_link(${EXE} ${INCLUDE_DIR} ${IMPORT_LIB} ${work})
    set(ENV{WINEPREFIX} "${PREFIX}")
    set(ENV{WINEDEBUG} -all)
    unset(ENV{DISPLAY})
    vintrel_run(ignored ${WINE} ${EXE})
    message(STATUS "the MSVC-style link of vintrel.lib answers right")
endif()
