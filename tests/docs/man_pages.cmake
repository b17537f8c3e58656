# Each manual page renders without a warning and names itself as man-db's index reads it.
#   cmake -DGROFF=... -DLEXGROG=... -DPAGES="a.3;b.3" -P man_pages.cmake
cmake_minimum_required(VERSION 3.25)
foreach(page IN LISTS PAGES)
    execute_process(COMMAND ${GROFF} -man -t -ww -z ${page} RESULT_VARIABLE rc
        OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
        message(FATAL_ERROR "${page}: groff (${rc}):\n${out}")
    endif()
    get_filename_component(name ${page} NAME_WE)
    execute_process(COMMAND ${LEXGROG} ${page} RESULT_VARIABLE rc OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out MATCHES ": \"${name} - [^\n]+\"\n$")
        message(FATAL_ERROR "${page}: lexgrog (${rc}) reads no NAME line for ${name}:\n${out}")
    endif()
    message(STATUS "${out}")
endforeach()
