# What the test scripts (cmake -P) share.
#   vintrel_run(OUT command [argument...]): runs the command and puts what it printed on standard
#       output in OUT, Windows line ends made Unix ones; a failure ends the script with the
#       command, its exit code and both its streams.
#   vintrel_scratch(OUT name): a fresh folder for the script's work, below the folder the test
#       runs in (the build tree), emptied first, so that a failed run leaves it to look at and
#       the next run starts clean.
# The tools' output is parsed: they run in the C locale, untranslated, whatever the caller's.
include_guard(GLOBAL)
set(ENV{LC_ALL} C)

function(vintrel_run out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    string(REPLACE "\r\n" "\n" text "${text}") # a Windows program's text-mode output
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${text}\n${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(vintrel_scratch out name)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()
