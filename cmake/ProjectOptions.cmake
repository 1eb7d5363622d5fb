# Compile options for our own targets: warnings are errors here, never in
# third-party headers (those come in as SYSTEM include directories).
add_library(acsrc-options INTERFACE)
target_compile_options(acsrc-options INTERFACE -Wall -Wextra -Werror)

if(ACSRC_SANITIZE)
  set(ACSRC_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${ACSRC_SANITIZER_FLAGS})
  add_link_options(${ACSRC_SANITIZER_FLAGS})
endif()

# Where the program looks for its installed data files (recordings, ...).
set(ACSRC_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/acsrc")
# Where the build puts the data files it generates, so that the program and
# the tests find them without installing.
set(ACSRC_BUILD_DATA_DIR "${PROJECT_BINARY_DIR}/data")

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# acsrc_add_test(NAME SOURCES... [LIBS ...]): one GoogleTest executable per area.
function(acsrc_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE acsrc-options acsrc-test-support ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  acsrc_reuse_test_pch(${name} ${ARG_LIBS})
  acsrc_add_gtest(${name})
endfunction()

# acsrc_add_gtest(TARGET): registers a GoogleTest executable as one
# CTest test that runs all its cases in one process, so the process (and a
# widget test's QApplication) starts once instead of once per case. A failing
# case is named in the output ("[  FAILED  ] Suite.Case"), which
# ctest --output-on-failure shows; a case that hangs is the last
# "[ RUN      ]" line when the time limit stops the executable. Run one case
# with the executable's --gtest_filter.
function(acsrc_add_gtest target)
  add_test(NAME ${target} COMMAND ${target})
  # Test records of the commands under test go to the build tree, not the home folder.
  set_tests_properties(${target} PROPERTIES TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1"
                       ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${PROJECT_BINARY_DIR}/test-data-home")
endfunction()
