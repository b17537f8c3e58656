# The Wine server that the Windows test programs share, started and stopped by a fixture.
#   included: vintrel_wine_fixture(FIXTURE) registers the fixture's two checks, for the prefix
#             PROJECT_BINARY_DIR/wineprefix (the presets' runner names the same)
#   as a script: cmake -DACTION=start|stop -DWINE=... -DWINESERVER=... -DPREFIX=... -P wine.cmake
# A server started by the first test would inherit CTest's output pipe and hold every later test
# until it exits; one started here with its streams closed, and persistent, costs nothing per test.
if(CMAKE_SCRIPT_MODE_FILE)
    set(ENV{WINEPREFIX} "${PREFIX}")
    set(ENV{WINEDEBUG} -all)
    unset(ENV{DISPLAY})
    set(quiet INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
    if(ACTION STREQUAL "start")
        file(MAKE_DIRECTORY "${PREFIX}")
        execute_process(COMMAND ${WINESERVER} -p ${quiet})
        # The first run lays out the prefix; do it here rather than inside a test.
        execute_process(COMMAND ${WINE} wineboot -i ${quiet} RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "wineboot failed (${rc}) in ${PREFIX}")
        endif()
    elseif(ACTION STREQUAL "stop")
        execute_process(COMMAND ${WINESERVER} -k ${quiet})
    else()
        message(FATAL_ERROR "ACTION must be start or stop")
    endif()
    return()
endif()

include_guard(GLOBAL)
function(vintrel_wine_fixture fixture)
    set(server ${CMAKE_COMMAND} -DWINE=<wine> -DWINESERVER=<wineserver>
        -DPREFIX=${PROJECT_BINARY_DIR}/wineprefix)
    foreach(action IN ITEMS start stop)
        vintrel_add_check(NAME ${fixture}.${action} NEEDS wine|wine64 wineserver
            COMMAND ${server} -DACTION=${action} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
        if(TEST ${fixture}.${action})
            if(action STREQUAL "start")
                set_tests_properties(${fixture}.${action} PROPERTIES FIXTURES_SETUP ${fixture})
            else()
                set_tests_properties(${fixture}.${action} PROPERTIES FIXTURES_CLEANUP ${fixture})
            endif()
        endif()
    endforeach()
endfunction()
