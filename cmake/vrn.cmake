# Helpers shared by every module.cmake.

# vrn_library(<name> SOURCES <files...> [PUBLIC_DEPS <targets...>] [DEPS <targets...>])
# A static library whose public include root is src/, so headers are included as
# "utilities/error/error.h". PUBLIC_DEPS are what the module's public header needs (its
# callers get them too); DEPS are used by its sources only.
function(vrn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# vrn_unit_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>])
# A GoogleTest executable registered with CTest. CTest marks test runs through the
# environment variables that is_in_test() looks for.
function(vrn_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(VRN_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # List-valued properties do not survive gtest_discover_tests' argument passing (each
  # element would become an argument of its own), so they are set by an include file that
  # CTest reads after the discovered tests.
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT [==[VRN_TEST_THREADS=1;VRN_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp]==]\n"
    "    LABELS [==[unit;${A_LABELS}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# vrn_fuzz_target(<name> SOURCES <files...> [DEPS <targets...>])
# A libFuzzer target, built only with -DVRN_FUZZ=ON (clang), as fuzz/fuzz_<name>. Seeds may
# live in tests/fuzz/corpus/<name>/.
function(vrn_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VRN_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${A_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# vrn_bench(<name> SOURCES <files...> [DEPS <targets...>])
# A benchmark program, run by `make bench` from build/bench/.
function(vrn_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(VRN_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_definitions(${name} PRIVATE
    VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
