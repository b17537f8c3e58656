# The README's promise for a machine with only CMake and a compiler: the default preset
# configures, each test group whose tool is missing is skipped with the Debian package that brings
# it, the summary gives the installer's command for the preset, whose list (requirements.txt) holds
# each of those packages, VINTREL_REQUIRE_ALL_TESTS=ON instead fails naming every one of them in
# the same pass, and the example still builds and runs. CMake is told to look nowhere, so every program and package
# it searches for goes unfound, whatever this machine has.
#   cmake -DSOURCE=... -DC_COMPILER=... -DCXX_COMPILER=... -DMAKE=... -P bare_machine.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)

vintrel_scratch(work bare-machine)
set(bare -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_MAKE_PROGRAM=${MAKE} -DVINTREL_GTEST_SOURCE_DIR=${work}/no-googletest)

# Run from the source folder, where the presets are; -B keeps the build in the scratch folder.
function(configure out rc_out build)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset default -B ${build} ${bare} ${ARGN}
        WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
    set(${out} "${text}" PARENT_SCOPE)
    set(${rc_out} ${rc} PARENT_SCOPE)
endfunction()

configure(text rc ${work}/skipping)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the bare configure failed (${rc}):\n${text}")
endif()
string(REGEX MATCHALL "-- Skipping [^\n]*" skips "${text}")
list(LENGTH skips count)
set(summary "-- Test groups skipped: ${count}; to run them all: tools/install-requirements default\n")
string(FIND "${text}" "${summary}" at)
if(count EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "expected skip lines and the summary '${summary}':\n${text}")
endif()
# Names with a pattern's characters in them, and alternatives; each package is in the list that
# the installer reads, as are those of files and npm's packages, which are there or not whatever
# CMake is told (they are looked for by path).
foreach(line IN ITEMS "Header.g++.c++17: needs g++" "Header.clang++.c++17: needs clang"
                      "Caller.Go: needs golang-go pkgconf")
    string(FIND "${text}" "-- Skipping ${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no skip line '${line}':\n${text}")
    endif()
endforeach()
file(STRINGS ${work}/skipping/requirements.txt listed)
foreach(entry IN ITEMS "debian g++" "debian clang" "debian libjna-java" "npm examples/node")
    if(NOT entry IN_LIST listed)
        message(FATAL_ERROR "requirements.txt has no '${entry}':\n${listed}")
    endif()
endforeach()
foreach(line IN LISTS skips)
    # A need is a package name or words about one, never a CMake list.
    if(NOT line MATCHES "^-- Skipping .+: needs [^;]+$")
        message(FATAL_ERROR "a skip line does not name what it needs: ${line}")
    endif()
endforeach()

configure(text rc ${work}/requiring -DVINTREL_REQUIRE_ALL_TESTS=ON)
string(REGEX MATCHALL "cannot run [^\n]*" refusals "${text}")
list(LENGTH refusals refused)
if(rc EQUAL 0 OR NOT refused EQUAL count)
    message(FATAL_ERROR "with every test required, configure gave ${rc} and named ${refused} "
        "of the ${count} missing groups:\n${text}")
endif()

vintrel_run(built ${CMAKE_COMMAND} --build ${work}/skipping --target vintrel_example)
vintrel_run(ran ${CMAKE_CTEST_COMMAND} --test-dir ${work}/skipping -R "^Example$"
    --output-on-failure)
message(STATUS "${count} groups skipped, each naming its package; the example ran:\n${ran}")
