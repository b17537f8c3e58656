# How a check is declared: vintrel_add_check, the one place that registers a test. It finds what
# the check needs; when something is missing it says so at configure time, naming the Debian
# package that brings it (and with VINTREL_REQUIRE_ALL_TESTS=ON fails the configure, every such
# skip listed in the same pass), and registers nothing. GoogleTest suites register their tests
# through gtest_discover_tests, with the same labels.
#
#   vintrel_add_check(NAME name [LABELS label...] [NEEDS need...]
#                     [PROPERTIES property value...] COMMAND command [argument...])
#
# A need is one of
#   PROGRAM[|OTHER...]          a program (the first found); <PROGRAM> in the command is its path
#   python:MODULE[,MODULE...]   a Python that imports them (the one on PATH, else Debian's own,
#                               which Debian's python3-* packages serve); <python> in the command
#   file:PATH                   a file that must exist, brought by the package of its name
#   target:TARGET               a target this build must have made, from the package of its name
#   npm:FOLDER/node_modules/... a file of the npm packages that FOLDER's package.json pins,
#                               which tools/install-requirements fetches into it
#   when:CONDITION=WHY          CONDITION (a variable) must be true, WHY saying what it takes: a
#                               build setting, which no package brings
# The Debian package of each program, Python module, file name and target is written once, in
# vintrel_packages below: a need the table does not know fails the configure.
#
# What this tree needs is read from here: every need of every check a configure declares (found
# or not) is written into requirements.txt in the build folder, which tools/install-requirements
# reads after configuring a preset, so that the command the configure summary gives is the one
# that makes every skipped check run.
include_guard(GLOBAL)
if(NOT VINTREL_PRESET)
    set(VINTREL_PRESET default) # the preset whose packages the summary offers
endif()

set(vintrel_packages
    # program=Debian package
    abidiff=abigail-tools abidw=abigail-tools aarch64-linux-gnu-as=binutils-aarch64-linux-gnu
    aarch64-linux-gnu-g++=g++-aarch64-linux-gnu aarch64-linux-gnu-gcc=gcc-aarch64-linux-gnu as=binutils
    c++=g++ cargo=cargo cc=gcc chromium=chromium clang=clang clang++=clang
    clang-format=clang-format dpkg-deb=dpkg g++=g++ gcc=gcc gcovr=gcovr go=golang-go
    groff=groff-base java=default-jdk-headless lexgrog=man-db lintian=lintian lld-link=lld
    llvm-dlltool=llvm mcs=mono-mcs mono=mono-runtime node=nodejs npm=npm objdump=binutils
    pkg-config=pkgconf pkgconf=pkgconf python3=python3 qemu-aarch64=qemu-user rustc=rustc
    valgrind=valgrind wasm-ld=lld wine=wine wineserver=wine
    x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64
    # Python module=Debian package
    capstone=python3-capstone cffi=python3-cffi ctypes=python3 ensurepip=python3-venv
    numpy=python3-numpy pytest=python3-pytest setuptools=python3-setuptools tomllib=python3
    venv=python3-venv wheel=python3-wheel z3=python3-z3 dask=python3-dask
    distributed=python3-distributed hypothesis=python3-hypothesis pandas=python3-pandas
    # file name=Debian package
    googletest=googletest jna.jar=libjna-java ld-linux-x86-64.so.2=libc6
    # target=Debian package
    GTest::gtest_main=googletest Python3::Module=python3-dev)

# The Debian package that brings a program, a Python module, a file or a target.
function(vintrel_package_of what out)
    # Compared as text, not as a pattern: names such as clang++ hold regex characters.
    string(LENGTH "${what}=" length)
    foreach(entry IN LISTS vintrel_packages)
        string(SUBSTRING "${entry}" 0 ${length} head)
        if(head STREQUAL "${what}=")
            string(SUBSTRING "${entry}" ${length} -1 package)
            set(${out} ${package} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no Debian package is known for '${what}': add ${what}=PACKAGE to "
        "vintrel_packages in cmake/checks.cmake")
endfunction()

# Notes what this configure's checks need, found or not: "debian PACKAGE" or "npm FOLDER", each
# once, for requirements.txt.
function(vintrel_need kind what)
    get_property(needed GLOBAL PROPERTY vintrel_needed)
    if(NOT "${kind} ${what}" IN_LIST needed)
        set_property(GLOBAL APPEND PROPERTY vintrel_needed "${kind} ${what}")
    endif()
endfunction()

# A skip said aloud, or with VINTREL_REQUIRE_ALL_TESTS an error. needs is a list of what brings
# the missing pieces: packages, or words. SETTING marks a skip that a build setting causes, which
# no package mends.
function(vintrel_skip what needs)
    cmake_parse_arguments(PARSE_ARGV 2 skip "SETTING" "" "")
    list(REMOVE_DUPLICATES needs)
    list(JOIN needs " " needs)
    if(VINTREL_REQUIRE_ALL_TESTS)
        message(SEND_ERROR "cannot run ${what}: needs ${needs}")
    else()
        message(STATUS "Skipping ${what}: needs ${needs}")
    endif()
    set_property(GLOBAL APPEND PROPERTY vintrel_skipped "${what}")
    if(skip_SETTING)
        set_property(GLOBAL APPEND PROPERTY vintrel_skipped_by_setting "${what}")
    endif()
endfunction()

# The first interpreter that imports the given modules (comma-separated), or "" in out: the one
# on PATH, then Debian's own.
function(vintrel_find_python out imports)
    find_package(Python3 COMPONENTS Interpreter QUIET)
    string(REPLACE "," ", " imports "${imports}")
    foreach(python IN ITEMS ${Python3_EXECUTABLE} /usr/bin/python3)
        if(EXISTS ${python})
            execute_process(COMMAND ${python} -c "import ${imports}" RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET)
            if(rc EQUAL 0)
                set(${out} ${python} PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# Finds one need and notes what brings it: sets found to TRUE or FALSE, token and value to what
# <token> in a command becomes, missing to what brings it, and setting to TRUE when only a build
# setting can.
function(vintrel_resolve need)
    set(found TRUE)
    set(token "")
    set(value "")
    set(missing "")
    set(setting FALSE)
    set(packages "")
    if(need MATCHES "^python:(.+)$")
        string(REPLACE "," ";" modules "${CMAKE_MATCH_1}")
        vintrel_find_python(python "${CMAKE_MATCH_1}")
        set(token python)
        set(value ${python})
        foreach(module IN LISTS modules)
            vintrel_package_of(${module} package)
            list(APPEND packages ${package})
        endforeach()
        if(NOT python)
            set(found FALSE)
        endif()
    elseif(need MATCHES "^file:(.+)$")
        get_filename_component(name "${CMAKE_MATCH_1}" NAME)
        vintrel_package_of(${name} packages)
        if(NOT EXISTS ${CMAKE_MATCH_1})
            set(found FALSE)
        endif()
    elseif(need MATCHES "^target:(.+)$")
        vintrel_package_of(${CMAKE_MATCH_1} packages)
        if(NOT TARGET ${CMAKE_MATCH_1})
            set(found FALSE)
        endif()
    elseif(need MATCHES "^npm:((.+)/node_modules/.+)$")
        set(file ${CMAKE_MATCH_1})
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_MATCH_2})
        vintrel_need(npm ${folder})
        vintrel_package_of(npm packages)
        if(NOT EXISTS ${file})
            set(found FALSE)
            set(missing "the npm packages that ${folder} pins")
        endif()
    elseif(need MATCHES "^when:([^=]+)=(.+)$")
        if(NOT ${CMAKE_MATCH_1})
            set(found FALSE)
            set(missing "${CMAKE_MATCH_2}")
            set(setting TRUE)
        endif()
    else()
        string(REPLACE "|" ";" names "${need}")
        list(GET names 0 token)
        vintrel_package_of(${token} packages)
        string(MAKE_C_IDENTIFIER "VINTREL_${token}_PROGRAM" variable)
        find_program(${variable} NAMES ${names})
        set(value ${${variable}})
        if(NOT value)
            set(found FALSE)
        endif()
    endif()
    foreach(package IN LISTS packages)
        vintrel_need(debian ${package})
    endforeach()
    if(NOT found AND NOT missing)
        set(missing ${packages})
    endif()
    foreach(name IN ITEMS found token value missing setting)
        set(${name} "${${name}}" PARENT_SCOPE)
    endforeach()
endfunction()

# At the end of the configure: requirements.txt, and the summary of the skips with the command
# that brings what they need. A preset names itself in VINTREL_PRESET.
function(vintrel_report_needs)
    get_property(needed GLOBAL PROPERTY vintrel_needed)
    list(JOIN needed "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/requirements.txt "${lines}\n")
    get_property(skipped GLOBAL PROPERTY vintrel_skipped)
    get_property(by_setting GLOBAL PROPERTY vintrel_skipped_by_setting)
    if(NOT skipped)
        return()
    endif()
    set(preset ${VINTREL_PRESET})
    list(LENGTH skipped count)
    list(LENGTH by_setting settings)
    if(settings EQUAL 0)
        message(STATUS "Test groups skipped: ${count}; to run them all: "
            "tools/install-requirements ${preset}")
    else()
        math(EXPR installable "${count} - ${settings}")
        message(STATUS "Test groups skipped: ${count}; tools/install-requirements ${preset} "
            "brings what ${installable} of them need; ${settings} need another build setting, "
            "named above")
    endif()
endfunction()
cmake_language(DEFER CALL vintrel_report_needs)

function(vintrel_add_check)
    cmake_parse_arguments(PARSE_ARGV 0 check "" "NAME" "LABELS;NEEDS;PROPERTIES;COMMAND")
    set(command "${check_COMMAND}")
    set(absent "")
    set(by_setting "")
    foreach(need IN LISTS check_NEEDS)
        vintrel_resolve("${need}")
        if(setting)
            set(by_setting SETTING)
        endif()
        if(NOT found)
            list(APPEND absent ${missing})
        elseif(token)
            set(replaced "")
            foreach(argument IN LISTS command)
                string(REPLACE "<${token}>" "${value}" argument "${argument}")
                # An argument that holds a list (-DPAGES=a;b) stays one argument.
                string(REPLACE ";" "\\;" argument "${argument}")
                list(APPEND replaced "${argument}")
            endforeach()
            set(command "${replaced}")
        endif()
    endforeach()
    if(absent)
        vintrel_skip(${check_NAME} "${absent}" ${by_setting})
        return()
    endif()
    add_test(NAME ${check_NAME} COMMAND ${command})
    if(check_LABELS)
        set_tests_properties(${check_NAME} PROPERTIES LABELS "${check_LABELS}")
    endif()
    if(check_PROPERTIES)
        set_tests_properties(${check_NAME} PROPERTIES ${check_PROPERTIES})
    endif()
endfunction()
