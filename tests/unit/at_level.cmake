# Runs a test program built for a glibc-hwcaps level when this CPU runs that level, as glibc's
# loader reports it (LOADER --help), and says that it does not otherwise, which the check counts
# as a skip: such a program would stop at its first instruction beyond the CPU's.
#   cmake -DLOADER=... -DLEVEL=x86-64-v3 -DPROGRAM=... -P at_level.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)

vintrel_run(help ${LOADER} --help)
if(NOT help MATCHES "\n  ${LEVEL} \\(supported")
    message(STATUS "this CPU does not run ${LEVEL}: the ${LEVEL} forms are not compared here")
    return()
endif()
execute_process(COMMAND ${PROGRAM} --gtest_brief=1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${rc})")
endif()
