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

# devodir_precompile(<target> [GUI] [WIDGETS] [DCMTK] [TEST] [SHARED]) gives a
# target a precompiled header of the standard library and, as asked, of Qt Gui,
# Qt Widgets, DCMTK's dcmdata and GoogleTest/GoogleMock. Only headers the target
# can already reach through its own dependencies may be named.
# A precompiled header pays only where several translation units load it: g++
# writes and loads a file of 100 to 200 MB, so a test program of one batch
# compiled 30 % faster without one (8.6 + 26.2 s against 23.6 s), and a batch
# of the application library 4 s faster with one; clang's header loads lazily
# and breaks even at one unit. So a target whose sources make fewer batches than
# DEVODIR_PCH_MIN_BATCHES_GNU (g++) or DEVODIR_PCH_MIN_BATCHES (other
# compilers) gets none, unless SHARED: other targets reuse its header.
set(DEVODIR_PCH_MIN_BATCHES_GNU 3 CACHE STRING "Fewest unity batches that get a precompiled header under g++")
set(DEVODIR_PCH_MIN_BATCHES 2 CACHE STRING "Fewest unity batches that get a precompiled header under other compilers")
function(devodir_precompile target)
  if(NOT DEVODIR_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;WIDGETS;DCMTK;TEST;SHARED" "" "" ${ARGN})
  if(NOT ARG_SHARED)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources units)
    if(ARG_TEST)
      set(unity ${DEVODIR_TEST_UNITY})
      set(batch ${DEVODIR_TEST_UNITY_BATCH})
    else()
      set(unity ${DEVODIR_UNITY})
      set(batch ${DEVODIR_UNITY_BATCH})
    endif()
    if(unity AND DEVODIR_UNITY)
      math(EXPR units "(${units} + ${batch} - 1) / ${batch}")
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(least ${DEVODIR_PCH_MIN_BATCHES_GNU})
    else()
      set(least ${DEVODIR_PCH_MIN_BATCHES})
    endif()
    if(units LESS least)
      return()
    endif()
  endif()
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

# devodir_test_program(<target>) sets how a test program is compiled.
# Test programs are batched like the libraries (DEVODIR_TEST_UNITY): most of a
# test file's cost is the program's headers and the templates it shares with
# its neighbours, so a batch of 32 (DEVODIR_TEST_UNITY_BATCH) costs far less
# than its files apart. A helper two test files need therefore lives once in the
# folder's support header, never twice in anonymous namespaces.
# g++ warns of a test class that derives from a fixture of an anonymous
# namespace when the file is included into a batch instead of compiled as the
# main file; each batch is still one translation unit, so nothing is defined
# twice.
# The test code itself is not optimised (DEVODIR_TEST_OPTIMISE off): the code
# under test lies in the libraries, compiled as the program is, while optimising
# the test files' GoogleTest macros and fixtures cost a third of a test batch's
# compile time under g++ and over half of it under clang with the sanitizers.
option(DEVODIR_TEST_OPTIMISE "Optimise the test programs' own code like the libraries" OFF)
function(devodir_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${DEVODIR_TEST_UNITY}
                                             UNITY_BUILD_BATCH_SIZE ${DEVODIR_TEST_UNITY_BATCH})
  if(DEVODIR_TEST_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NOT DEVODIR_TEST_OPTIMISE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# devodir_library(<target> DEPS <libs...> [PCH <GUI|WIDGETS|DCMTK|SHARED>... | PCH_FROM <owner>])
# PCH_FROM reuses the precompiled header of a library compiled with the same
# options instead of building one of its own.
function(devodir_library target)
  cmake_parse_arguments(ARG "" "PCH_FROM" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PCH_FROM)
    if(DEVODIR_PCH)
      target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
    endif()
  else()
    devodir_precompile(${target} ${ARG_PCH})
  endif()
endfunction()

# devodir_tests(<target> DEPS <libs...> [PCH <GUI|WIDGETS|DCMTK>...]) builds test/*.cpp
# into one executable and registers its GoogleTest cases with CTest in shards. Every test
# executable links the shared test helpers (DevodirTestSupport.h).
function(devodir_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(NOT srcs OR NOT DEVODIR_TESTS)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} devodir_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  devodir_precompile(${target} TEST ${ARG_PCH})
  devodir_test_program(${target})
  devodir_discover_tests(${target})
endfunction()

# devodir_discover_tests(<target> [WORKING_DIRECTORY <dir>] [LABEL <label>] [NO_QT]
#                        [RUN_SERIAL] [VARIANT <name>] [CASES_PER_SHARD <n>]
#                        [ENVIRONMENT <NAME=value>...])
# registers a GoogleTest executable's cases with CTest once it is linked: every
# shard of about DEVODIR_CASES_PER_SHARD cases runs as one process with
# GoogleTest's sharding variables (see DevodirShardTests.cmake). A failing
# shard's output names its failing cases; the binary itself runs one case with
# --gtest_filter. The shards run offscreen with the source tree's data folder,
# unless NO_QT, and with the given variables (generator expressions allowed).
# A VARIANT registers the cases once more, named <target>[<name>].
# CASES_PER_SHARD makes shards of slow cases smaller, so that each shard stays
# well inside the test timeout. A target's DEVODIR_TEST_FIXTURES property names
# the CTest fixtures its shards need set up first.
set(DEVODIR_CASES_PER_SHARD 40 CACHE STRING "GoogleTest cases run in one test process")

# The CTest limit of a fuzz target's run. Each run is bounded by its own
# -runs and -max_total_time, but libFuzzer first reads its whole corpus (the
# seeds and what earlier runs in the build folder added) before the clock of
# -max_total_time starts; under the sanitizers on a loaded machine that alone
# took two minutes. The limit guards against a hang only.
set(DEVODIR_FUZZ_TEST_TIMEOUT 600)
set(DEVODIR_SHARD_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DevodirShardTests.cmake)
function(devodir_discover_tests target)
  cmake_parse_arguments(ARG "NO_QT;RUN_SERIAL" "WORKING_DIRECTORY;LABEL;VARIANT;CASES_PER_SHARD" "ENVIRONMENT"
                        ${ARGN})
  if(NOT ARG_CASES_PER_SHARD)
    set(ARG_CASES_PER_SHARD ${DEVODIR_CASES_PER_SHARD})
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${target})
  endif()
  set(environment "")
  set(modification "")
  if(NOT ARG_NO_QT)
    set(environment "QT_QPA_PLATFORM=offscreen")
    set(modification "DEVODIR_TEST_DATA=set:${CMAKE_SOURCE_DIR}/data")
  endif()
  list(APPEND environment ${ARG_ENVIRONMENT})
  list(JOIN environment "|" environment)
  # A variant runs the same cases a second time in another environment,
  # under names and files of its own.
  set(name ${target})
  set(test_name ${target})
  if(ARG_VARIANT)
    set(name "${target}_${ARG_VARIANT}")
    set(test_name "${target}[${ARG_VARIANT}]")
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
            -D TEST_TARGET=${test_name}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D TEST_WORKING_DIR=${ARG_WORKING_DIRECTORY}
            -D CTEST_FILE=${ctest_file}
            -D CASES_PER_SHARD=${ARG_CASES_PER_SHARD}
            -D TEST_LABEL=${ARG_LABEL}
            -D TEST_ENVIRONMENT=${environment}
            -D TEST_ENV_MODIFICATION=${modification}
            -D TEST_RUN_SERIAL=${ARG_RUN_SERIAL}
            "-D TEST_FIXTURES=$<JOIN:$<TARGET_PROPERTY:${target},DEVODIR_TEST_FIXTURES>,|>"
            -P ${DEVODIR_SHARD_SCRIPT}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # Until the executable is built, CTest reports it as not built.
  file(WRITE ${include_file}
       "if(EXISTS [=[${ctest_file}]=])\n  include([=[${ctest_file}]=])\n"
       "else()\n  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
