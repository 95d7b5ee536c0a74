# Helpers shared by every folder: one static library per folder from its src/,
# one GoogleTest executable from its test/.

set(DEVODIR_WARNINGS -Wall -Wextra)

# devodir_library(<target> DEPS <libs...>)
function(devodir_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# devodir_tests(<target> DEPS <libs...>) builds test/*.cpp into one executable
# and registers each GoogleTest case with CTest. Every test executable links
# the shared test helpers (DevodirTestSupport.h).
function(devodir_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${DEVODIR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} devodir_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
               ENVIRONMENT_MODIFICATION "DEVODIR_TEST_DATA=set:${CMAKE_SOURCE_DIR}/data"
               LABELS ${target})
endfunction()
