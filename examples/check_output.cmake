# Runs one caller and checks that it exits with 0 having printed exactly the expected lines.
#   cmake -DEXPECTED=expected_output.txt [-DEMULATOR=program|arg|...] -P check_output.cmake --
#         PROGRAM [ARGS...]
# An emulator comes with | between its words: cmake itself would take options such as -L.
string(REPLACE "|" ";" command "${EMULATOR}")
set(after_separator OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
    if(after_separator AND DEFINED CMAKE_ARGV${i})
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_separator ON)
    endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ "${EXPECTED}" expected)
string(REPLACE "\r\n" "\n" out "${out}") # a Windows program's text-mode output
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${command}\nexit ${rc}\nprinted:\n${out}\nexpected:\n${expected}\n"
        "errors:\n${err}")
endif()
message(STATUS "printed the worked example's lines")
