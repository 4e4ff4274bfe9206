# Helpers shared by every folder: one static library per source folder,
# sources found by glob so a new file needs no edit here.
set(VELQUIN_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# In a unity build a source is included into a batch, and GCC then warns about every test
# whose fixture sits in an anonymous namespace, which is fine within one source.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VELQUIN_WARNINGS -Wno-subobject-linkage)
endif()

function(velquin_library name dirs)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A layer without sources yet still passes on what it depends on.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELQUIN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Under the sanitizers the tests of the windows and the program itself run with one check
# off: Qt WebEngine deletes objects of its own through a base of another size inside Qt,
# which AddressSanitizer reports as a new-delete type mismatch. Appended to the
# environment of the tests that run the program (the window tests' own program sets it
# in tests/ui/SanitizerDefaults.cpp).
# On an X display the web engine also loads the display's GL driver (Mesa), which keeps
# small blocks of its own when it is unloaded at exit, and which ones depends on the
# processor: on an AMD processor its processor detection keeps one more (128 bytes, made
# once per process). The leak check can no longer name their place, so no suppression can
# match them. So no leak verdict depends on the driver:
# - The program on an X display (VELQUIN_X_SANITIZER_ENV), whose window needs GL there, runs
#   with every check but the leak check; the same program's leaks are checked offscreen
#   (login.e2e).
# - Offscreen, Qt still opens the X display that DISPLAY names as soon as a GL context is
#   asked for (the window tests' shared context, the program's choice of how it draws) and
#   loads that display's GL driver, so in a desktop session the leak checks would judge the
#   driver again. Every offscreen test therefore runs with Qt's offscreen GLX off
#   (VELQUIN_OFFSCREEN_NO_GL_ENV; the scripts and the Qt test programs also set it for a
#   run by hand): it then opens no display and loads no GL driver whatever DISPLAY says, and
#   draws as it does without a display. The Qt test programs assert that at their end
#   (tests/ui/QtTestEnvironment.cpp), login.e2e while the console runs.
# - The tests on an X display that draw no web page (the notice windows, the capture key and
#   the idle time) keep the leak check and run without GL (VELQUIN_X_NO_GL_ENV): Qt's X
#   platform then loads no GL driver, which those tests assert. Chosen over whole stacks
#   and a suppression of the driver's blocks: those stacks cost every allocation a slow
#   unwind, and a suppression would have to name each driver's callers, which differ with
#   the driver and the Qt version; without GL there is nothing of the driver to judge.
# The sanitizers make the program two to three times slower, so the tests' waits for
# what the program does (VELQUIN_TEST_WAIT_SCALE) are that much longer there; what a test
# asserts does not change.
set(VELQUIN_X_NO_GL_ENV "QT_XCB_GL_INTEGRATION=none")
set(VELQUIN_OFFSCREEN_NO_GL_ENV "QT_QPA_OFFSCREEN_NO_GLX=1")
if(VELQUIN_SANITIZE)
  set(VELQUIN_UI_SANITIZER_ENV ";ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0")
  set(VELQUIN_X_SANITIZER_ENV ";ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0")
  set(VELQUIN_TEST_WAIT_SCALE 3)
else()
  set(VELQUIN_UI_SANITIZER_ENV "")
  set(VELQUIN_X_SANITIZER_ENV "")
  set(VELQUIN_TEST_WAIT_SCALE 1)
endif()
# Every test has a time limit, so a test that hangs fails within it instead of holding the
# run: a test suite 200 s times the wait scale (the longest took 160 s in the sanitizer build
# at a load of 40); the end-to-end scripts their own (tests/CMakeLists.txt).
math(EXPR VELQUIN_SUITE_TIME_LIMIT "200 * ${VELQUIN_TEST_WAIT_SCALE}")

# One GoogleTest program per test folder; each of its suites is a CTest test.
function(velquin_test name dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${VELQUIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Fixtures are found by absolute path, whatever the compiler makes of __FILE__.
  target_compile_definitions(${name} PRIVATE VELQUIN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VELQUIN_TEST_WAIT_SCALE=${VELQUIN_TEST_WAIT_SCALE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_QT)
    velquin_precompile(${name} QT TEST)
  else()
    velquin_precompile(${name} TEST)
  endif()
  # One CTest test per suite, listed from the program after each link (see
  # ListTestSuites.cmake).
  if(ARG_QT)
    set(environment "QT_QPA_PLATFORM=offscreen|${VELQUIN_OFFSCREEN_NO_GL_ENV}|QTWEBENGINE_DISABLE_SANDBOX=1")
  else()
    set(environment "")
  endif()
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites_file}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D ENVIRONMENT=${environment}
            -D TIMEOUT=${VELQUIN_SUITE_TIME_LIMIT}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # Until the program is built, CTest shows one failing test in place of its suites.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS [=[${suites_file}]=])\n"
    "  include([=[${suites_file}]=])\n"
    "else()\n"
    "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Precompiled headers (VELQUIN_PCH): the headers that most window and test sources include,
# parsed once per program instead of once per source file. Only headers from outside the
# project: a change to one of ours must not rebuild a whole program.
set(VELQUIN_PCH_STD <algorithm> <functional> <map> <memory> <string> <string_view> <vector>)
set(VELQUIN_PCH_QT <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout>
    <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPointer> <QPushButton> <QString>
    <QTabWidget> <QTimer> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWebEnginePage>
    <QWebEngineView> <QWidget>)
set(VELQUIN_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

# Gives `target` a precompiled header of the standard headers and the given groups
# (QT, TEST), when VELQUIN_PCH is on.
function(velquin_precompile target)
  cmake_parse_arguments(ARG "QT;TEST" "" "" ${ARGN})
  if(NOT VELQUIN_PCH)
    return()
  endif()
  set(headers ${VELQUIN_PCH_STD})
  if(ARG_QT)
    list(APPEND headers ${VELQUIN_PCH_QT})
  endif()
  if(ARG_TEST)
    list(APPEND headers ${VELQUIN_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
