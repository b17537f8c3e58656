# The library's GoogleTest suite: the calendar against the independent model, the ranges, the
# sampled sweeps and the concurrency test (unit/), and the boundary as a foreign caller sees it
# (abi/). The unit and ABI checks register its tests; the package tests run its programs again on
# each library a package ships (VINTREL_LIBRARY names the file, which the boundary test opens by
# path).
include_guard(GLOBAL)
include(GoogleTest)
set(here ${CMAKE_CURRENT_LIST_DIR})

# GoogleTest: an installed one when there is one (never when cross-compiling: it is built for this
# machine), else built here from the system's sources, which Debian's googletest package holds.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest QUIET)
endif()
set(VINTREL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when no installed GoogleTest is found")
if(NOT TARGET GTest::gtest_main AND EXISTS ${VINTREL_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(STATUS "GoogleTest: building it from ${VINTREL_GTEST_SOURCE_DIR}")
    block()
        set(INSTALL_GTEST OFF)
        set(BUILD_GMOCK OFF)
        set(CMAKE_COMPILE_WARNING_AS_ERROR OFF) # its warnings are not ours to fix
        set(CMAKE_DISABLE_FIND_PACKAGE_Python ON) # only its own tests use Python
        add_subdirectory(${VINTREL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
            EXCLUDE_FROM_ALL SYSTEM)
    endblock()
endif()
if(NOT TARGET GTest::gtest_main)
    return()
endif()
find_package(Threads REQUIRED)

# The suite's programs, each linked to the library as its users link it. Their tests take the
# program's labels (vintrel_register_suite, in the folders that own them); the package tests run
# the same programs on each library a package ships.
function(vintrel_suite_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE vintrel::vintrel GTest::gtest_main Threads::Threads
        vintrel_build_flags ${CMAKE_DL_LIBS} $<$<PLATFORM_ID:Windows>:version>)
    target_include_directories(${name} PRIVATE ${here})
    target_compile_features(${name} PRIVATE cxx_std_17 c_std_11)
    # Windows looks for the DLL beside the program; elsewhere the tests open the built file.
    target_compile_definitions(${name} PRIVATE VINTREL_LIBRARY_PATH="$<IF:$<PLATFORM_ID:Windows>,$<TARGET_FILE_NAME:vintrel>,$<TARGET_FILE:vintrel>>")
    set_target_properties(${name} PROPERTIES C_EXTENSIONS OFF CXX_EXTENSIONS OFF)
    set_property(GLOBAL APPEND PROPERTY vintrel_suite_programs ${name})
endfunction()
vintrel_suite_program(vintrel_unit_tests ${here}/unit/calendar_test.cpp ${here}/unit/range_test.cpp)
vintrel_suite_program(vintrel_sweep_tests ${here}/unit/sweep_test.cpp)
vintrel_suite_program(vintrel_concurrency_tests ${here}/unit/concurrency_test.cpp)
# The C unit includes the public header as C11 (for _Static_assert); the foreign caller does not
# include it at all.
vintrel_suite_program(vintrel_abi_tests ${here}/abi/boundary_test.cpp ${here}/abi/header_c.c
    ${here}/abi/foreign_caller.c)

# Registers a suite program's tests, found when ctest starts through the preset's runner (so
# that the build never runs them), each named Suite.Test, with the given label and properties.
# One label: the discovery script hands each test its properties as a flat list.
# The program keeps its label (VINTREL_SUITE_LABEL) for the checks that run it again.
function(vintrel_register_suite program)
    cmake_parse_arguments(PARSE_ARGV 1 suite "" "LABEL" "PROPERTIES")
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${suite_LABEL} ${suite_PROPERTIES})
    set_property(TARGET ${program} PROPERTY VINTREL_SUITE_LABEL ${suite_LABEL})
endfunction()
