# The GoogleTest suite of the library, vintrel_tests: the calendar against the independent model,
# the ranges, the boundary as a foreign caller sees it, the sampled sweeps and the concurrency
# test. The unit tests register it; the package tests run it again on each library a package
# ships (VINTREL_LIBRARY names the file, which the boundary test opens by path).
# In vintrel_tests the C unit includes the public header as C11 (for _Static_assert) and the
# foreign caller does not include it at all.
include_guard(GLOBAL)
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

add_executable(vintrel_tests
    ${here}/boundary_test.cpp
    ${here}/calendar_test.cpp
    ${here}/concurrency_test.cpp
    ${here}/range_test.cpp
    ${here}/sweep_test.cpp
    ${here}/header_c.c
    ${here}/foreign_caller.c)
target_link_libraries(vintrel_tests PRIVATE vintrel::vintrel GTest::gtest_main
    Threads::Threads vintrel_build_flags ${CMAKE_DL_LIBS} $<$<PLATFORM_ID:Windows>:version>)
target_compile_features(vintrel_tests PRIVATE cxx_std_17 c_std_11)
# Windows looks for the DLL beside the program; elsewhere the test opens the built file.
target_compile_definitions(vintrel_tests PRIVATE VINTREL_LIBRARY_PATH="$<IF:$<PLATFORM_ID:Windows>,$<TARGET_FILE_NAME:vintrel>,$<TARGET_FILE:vintrel>>")
set_target_properties(vintrel_tests PROPERTIES C_EXTENSIONS OFF CXX_EXTENSIONS OFF)
