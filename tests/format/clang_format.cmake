# clang-format --dry-run --Werror over the tree's C, C++ and JavaScript sources, with the tree's
# .clang-format: the files git tracks with those endings or, in a tree without git, every such
# file below the source folder but build output and fetched packages.
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... [-DGIT=...] -P clang_format.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)

set(endings c h cpp hpp js mjs cjs)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
    list(TRANSFORM endings PREPEND "*." OUTPUT_VARIABLE patterns)
    vintrel_run(listed ${GIT} -C ${SOURCE_DIR} ls-files -- ${patterns})
    string(REGEX MATCHALL "[^\n]+" files "${listed}")
    list(TRANSFORM files PREPEND ${SOURCE_DIR}/)
else()
    list(TRANSFORM endings PREPEND "${SOURCE_DIR}/*." OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE files ${patterns})
    list(FILTER files EXCLUDE REGEX "^${SOURCE_DIR}/(build|out)/|/node_modules/|/target/")
endif()
# A file deleted from the working tree but not yet from the index is no source any more.
set(present "")
foreach(file IN LISTS files)
    if(EXISTS ${file})
        list(APPEND present ${file})
    endif()
endforeach()
list(LENGTH present count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C, C++ or JavaScript source found below ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${present}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "clang-format would lay these lines out otherwise (clang-format -i FILE "
        "does it):\n${report}")
endif()
vintrel_run(version ${CLANG_FORMAT} --version)
string(STRIP "${version}" version)
message(STATUS "${count} sources laid out as .clang-format says (${version})")
