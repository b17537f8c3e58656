# Starts or stops the Wine server that the Windows test programs share.
#   cmake -DACTION=start|stop -DWINE=... -DWINESERVER=... -DPREFIX=... -P wine_server.cmake
# A server started by the first test would inherit CTest's output pipe and hold every later test
# until it exits; one started here with its streams closed, and persistent, costs nothing per test.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} -all)
unset(ENV{DISPLAY})

if(ACTION STREQUAL "start")
    file(MAKE_DIRECTORY "${PREFIX}")
    execute_process(COMMAND ${WINESERVER} -p INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
    # The first run lays out the prefix; do it here rather than inside a test.
    execute_process(COMMAND ${WINE} wineboot -i INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "wineboot failed (${rc}) in ${PREFIX}")
    endif()
elseif(ACTION STREQUAL "stop")
    execute_process(COMMAND ${WINESERVER} -k INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
else()
    message(FATAL_ERROR "ACTION must be start or stop")
endif()
