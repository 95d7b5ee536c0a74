# Helpers shared by every folder: one static library per folder from its src/,
# one GoogleTest executable from its test/.

set(DEVODIR_WARNINGS -Wall -Wextra)
# g++ 12 reports out-of-bounds copies, reads and writes inside libstdc++'s own string
# code that cannot happen (its bugs 105329 and 105651), and which of them it
# reports changes with what a unity batch inlines. The sanitizer run checks
# every access at run time instead.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND DEVODIR_WARNINGS -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
endif()

# Heavy, stable headers compiled once per target (see devodir_precompile).
set(DEVODIR_PCH_STD
    <algorithm> <array> <atomic> <cstdint> <cstring> <filesystem> <functional> <map>
    <memory> <mutex> <set> <sstream> <string> <thread> <vector>)
set(DEVODIR_PCH_GUI <QImage> <QPainter>)
set(DEVODIR_PCH_WIDGETS <QWidget>)
set(DEVODIR_PCH_DCMTK <dcmtk/config/osconfig.h> <dcmtk/dcmdata/dctk.h>)
set(DEVODIR_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

# devodir_precompile(<target> [GUI] [WIDGETS] [DCMTK] [TEST]) gives a target a
# precompiled header of the standard library and, as asked, of Qt Gui, Qt
# Widgets, DCMTK's dcmdata and GoogleTest/GoogleMock. Only headers the target can
# already reach through its own dependencies may be named.
function(devodir_precompile target)
  if(NOT DEVODIR_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;WIDGETS;DCMTK;TEST" "" "" ${ARGN})
  set(headers ${DEVODIR_PCH_STD})
  if(ARG_GUI OR ARG_WIDGETS)
    list(APPEND headers ${DEVODIR_PCH_GUI})
  endif()
  if(ARG_WIDGETS)
    list(APPEND headers ${DEVODIR_PCH_WIDGETS})
  endif()
  if(ARG_DCMTK)
    list(APPEND headers ${DEVODIR_PCH_DCMTK})
  endif()
  if(ARG_TEST)
    list(APPEND headers ${DEVODIR_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Test files each keep their helpers in an anonymous namespace of their own
# and compile fast over the precompiled GoogleTest headers, so test executables
# are not batched.
function(devodir_test_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

# devodir_library(<target> DEPS <libs...> [PCH <GUI|WIDGETS|DCMTK>...])
function(devodir_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  devodir_precompile(${target} ${ARG_PCH})
endfunction()

# devodir_tests(<target> DEPS <libs...> [PCH <GUI|WIDGETS|DCMTK>...]) builds test/*.cpp
# into one executable and registers each GoogleTest case with CTest. Every test
# executable links the shared test helpers (DevodirTestSupport.h).
function(devodir_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} devodir_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  devodir_precompile(${target} TEST ${ARG_PCH})
  devodir_test_unity(${target})
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
               ENVIRONMENT_MODIFICATION "DEVODIR_TEST_DATA=set:${CMAKE_SOURCE_DIR}/data"
               LABELS ${target})
endfunction()
