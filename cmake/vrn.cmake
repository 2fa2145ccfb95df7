# Helpers shared by every module.cmake.

# vrn_library(<name> SOURCES <files...> [DEPS <targets...>])
# A static library whose public include root is src/, so headers are included as
# "utilities/error/error.h".
function(vrn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# vrn_unit_test(<name> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest executable registered with CTest. CTest marks test runs through the
# environment variables that is_in_test() looks for.
function(vrn_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "VRN_TEST_THREADS=1;VRN_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp"
    DISCOVERY_TIMEOUT 60)
endfunction()
