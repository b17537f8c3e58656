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
#   file:PATH=WHAT              a file that must exist, WHAT saying what brings it
#   target:TARGET=PACKAGE       a target this build must have made, PACKAGE what it needs
#   when:CONDITION=WHY          CONDITION (a variable) must be true, WHY saying what it takes
# and the Debian package of each program and Python module is written once, below.
include_guard(GLOBAL)

set(vintrel_packages
    # program or module=Debian package
    abidiff=abigail-tools abidw=abigail-tools aarch64-linux-gnu-as=binutils-aarch64-linux-gnu
    aarch64-linux-gnu-g++=g++-aarch64-linux-gnu aarch64-linux-gnu-gcc=gcc-aarch64-linux-gnu as=binutils
    cargo=cargo cc=gcc chromium=chromium clang=clang clang++=clang dpkg-deb=dpkg g++=g++
    gcc=gcc gcovr=gcovr go=golang-go groff=groff-base java=default-jdk-headless
    lexgrog=man-db lintian=lintian lld-link=lld llvm-dlltool=llvm mcs=mono-mcs mono=mono-runtime
    node=nodejs npm=npm pkg-config=pkgconf pkgconf=pkgconf python3=python3 qemu-aarch64=qemu-user
    rustc=rustc valgrind=valgrind wasm-ld=lld wine=wine wineserver=wine
    x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64
    # Python modules
    capstone=python3-capstone cffi=python3-cffi ctypes=python3 ensurepip=python3-venv numpy=python3-numpy
    pytest=python3-pytest setuptools=python3-setuptools tomllib=python3 venv=python3-venv
    wheel=python3-wheel z3=python3-z3)

# The Debian package that brings a program or a Python module.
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
    set(${out} ${what} PARENT_SCOPE)
endfunction()

# A skip said aloud, or with VINTREL_REQUIRE_ALL_TESTS an error. needs is a list of packages.
function(vintrel_skip what needs)
    list(REMOVE_DUPLICATES needs)
    list(JOIN needs " " needs)
    if(VINTREL_REQUIRE_ALL_TESTS)
        message(SEND_ERROR "cannot run ${what}: needs ${needs}")
    else()
        message(STATUS "Skipping ${what}: needs ${needs}")
    endif()
    set_property(GLOBAL APPEND PROPERTY vintrel_skipped "${what}")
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

# Finds one need: sets found to TRUE or FALSE, token and value to what <token> in a command
# becomes, and missing to what brings it.
function(vintrel_resolve need)
    set(found TRUE)
    set(token "")
    set(value "")
    set(missing "")
    if(need MATCHES "^python:(.+)$")
        string(REPLACE "," ";" modules "${CMAKE_MATCH_1}")
        vintrel_find_python(python "${CMAKE_MATCH_1}")
        set(token python)
        set(value ${python})
        if(NOT python)
            set(found FALSE)
            foreach(module IN LISTS modules)
                vintrel_package_of(${module} package)
                list(APPEND missing ${package})
            endforeach()
        endif()
    elseif(need MATCHES "^file:([^=]+)=(.+)$")
        if(NOT EXISTS ${CMAKE_MATCH_1})
            set(found FALSE)
            set(missing "${CMAKE_MATCH_2}")
        endif()
    elseif(need MATCHES "^target:([^=]+)=(.+)$")
        if(NOT TARGET ${CMAKE_MATCH_1})
            set(found FALSE)
            set(missing "${CMAKE_MATCH_2}")
        endif()
    elseif(need MATCHES "^when:([^=]+)=(.+)$")
        if(NOT ${CMAKE_MATCH_1})
            set(found FALSE)
            set(missing "${CMAKE_MATCH_2}")
        endif()
    else()
        string(REPLACE "|" ";" names "${need}")
        list(GET names 0 token)
        string(MAKE_C_IDENTIFIER "VINTREL_${token}_PROGRAM" variable)
        find_program(${variable} NAMES ${names})
        set(value ${${variable}})
        if(NOT value)
            set(found FALSE)
            vintrel_package_of(${token} missing)
        endif()
    endif()
    foreach(name IN ITEMS found token value missing)
        set(${name} "${${name}}" PARENT_SCOPE)
    endforeach()
endfunction()

function(vintrel_add_check)
    cmake_parse_arguments(PARSE_ARGV 0 check "" "NAME" "LABELS;NEEDS;PROPERTIES;COMMAND")
    set(command "${check_COMMAND}")
    set(absent "")
    foreach(need IN LISTS check_NEEDS)
        vintrel_resolve("${need}")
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
        vintrel_skip(${check_NAME} "${absent}")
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
