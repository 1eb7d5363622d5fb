# Precompiled headers for the targets whose files include the same heavy
# headers: the Qt side of the program (Qt Widgets) and the test executables
# (GoogleTest and GoogleMock, and Qt Widgets in the widget tests). Parsing
# those headers is most of the work of compiling such a file, so a clean
# build (a fresh clone, the sanitizer tree) compiles about twice as fast.
# The tests share two precompiled headers, one without Qt and one with it;
# the compiler uses a shared one only where a test's flags match the
# carrier's, and says so (-Winvalid-pch) where they do not.
option(ACSRC_PCH "Precompile the heavy headers of the Qt and test targets" ON)

set(ACSRC_PCH_STD_HEADERS <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional>
    <string> <vector>)
set(ACSRC_PCH_QT_HEADERS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMenuBar> <QPainter>
    <QPointer> <QPushButton> <QRadioButton> <QTimer> <QVBoxLayout> <QWidget>)
set(ACSRC_PCH_TEST_HEADERS <gmock/gmock.h> <gtest/gtest.h>)

# ccache caches compilations with a precompiled header only when it may
# ignore the macros and timestamps it cannot see through the header.
if(ACSRC_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# acsrc_precompile_qt(TARGET): the target's own precompiled Qt Widgets headers.
function(acsrc_precompile_qt target)
  if(ACSRC_PCH)
    target_precompile_headers(${target} PRIVATE ${ACSRC_PCH_STD_HEADERS} ${ACSRC_PCH_QT_HEADERS})
  endif()
endfunction()

# The two headers the test executables share, each carried by a small
# executable of its own, built with the flags of the tests that reuse it.
function(acsrc_add_test_pch_carriers)
  if(NOT ACSRC_PCH)
    return()
  endif()
  set(carrier_source ${PROJECT_SOURCE_DIR}/test/support/PchCarrier.cpp)
  add_executable(acsrc-test-pch ${carrier_source})
  target_link_libraries(acsrc-test-pch PRIVATE acsrc-options GTest::gtest_main GTest::gmock)
  target_precompile_headers(acsrc-test-pch PRIVATE ${ACSRC_PCH_STD_HEADERS} ${ACSRC_PCH_TEST_HEADERS})
  if(ACSRC_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(acsrc-qt-test-pch ${carrier_source})
    target_link_libraries(acsrc-qt-test-pch PRIVATE acsrc-options Qt6::Widgets
                          GTest::gtest_main GTest::gmock)
    target_precompile_headers(acsrc-qt-test-pch PRIVATE
      ${ACSRC_PCH_STD_HEADERS} ${ACSRC_PCH_QT_HEADERS} ${ACSRC_PCH_TEST_HEADERS})
  endif()
endfunction()

# acsrc_reuse_test_pch(TARGET LIBS): a test executable takes the shared
# header that fits what it links: with Qt Widgets (the program's Qt side or
# Qt Widgets itself) or without Qt. Qt Gui alone (the report) compiles
# position-independent code as the Qt side does but lacks the Widgets
# headers, so those few files go without. Where a header does not fit after
# all, the compiler warns and parses it as usual.
function(acsrc_reuse_test_pch target)
  if(NOT ACSRC_PCH)
    return()
  endif()
  if(TARGET acsrc-qt-test-pch AND "${ARGN}" MATCHES "acsrc-gui|Qt6::Widgets")
    target_precompile_headers(${target} REUSE_FROM acsrc-qt-test-pch)
  elseif(NOT "${ARGN}" MATCHES "acsrc-report|Qt6::")
    target_precompile_headers(${target} REUSE_FROM acsrc-test-pch)
  else()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch -Wno-error=invalid-pch)
endfunction()
