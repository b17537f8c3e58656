# The library's ABI against the committed baseline of the 1.x ABI (abi/libvintrel.so.1.abi):
# fails on any change to Date, to a function's signature or to the exported set. The ABI is read
# from debug information, so a library without any (or whose DEBUG_DIR has none) fails here
# rather than passing on symbol names alone.
#   cmake -DABIDW=... -DABIDIFF=... -DBASELINE=... -DLIBRARY=... -DDEBUG_DIR=[...] -P abi_check.cmake
cmake_minimum_required(VERSION 3.25)
set(debug_dir_1 "")
set(debug_dir_2 "")
if(DEBUG_DIR)
    set(debug_dir_1 --debug-info-dir ${DEBUG_DIR})
    set(debug_dir_2 --d2 ${DEBUG_DIR})
endif()
execute_process(COMMAND ${ABIDW} ${debug_dir_1} --no-corpus-path ${LIBRARY}
    OUTPUT_VARIABLE abi RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT abi MATCHES "<class-decl name='Date'")
    message(FATAL_ERROR "no debug information describing Date in ${LIBRARY} (abidw: ${rc}): "
        "the ABI cannot be compared")
endif()
execute_process(COMMAND ${ABIDIFF} ${debug_dir_2} ${BASELINE} ${LIBRARY}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ABI differs from ${BASELINE} (abidiff exit ${rc}):\n${report}\n"
        "If the change is meant, a new major version's baseline replaces this one: see "
        "docs/development.md.")
endif()
message(STATUS "ABI of ${LIBRARY} is the baseline's")
