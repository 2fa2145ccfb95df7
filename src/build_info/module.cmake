# Build identity: regenerated on every build, rewritten only when version or commit change.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The project version must be three dot-separated numbers, not '${PROJECT_VERSION}'")
endif()
set(_vrn_build_info_header ${CMAKE_BINARY_DIR}/generated/build_info_values.h)
set(_vrn_build_info_args -DOUT=${_vrn_build_info_header} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
  -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/generate_build_info.cmake)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
execute_process(COMMAND ${CMAKE_COMMAND} ${_vrn_build_info_args})
add_custom_target(vrn_build_info_values
  COMMAND ${CMAKE_COMMAND} ${_vrn_build_info_args}
  BYPRODUCTS ${_vrn_build_info_header}
  COMMENT "Checking build identity"
  VERBATIM)
vrn_library(vrn_build_info SOURCES ${CMAKE_CURRENT_LIST_DIR}/build_info.cpp DEPS vrn_json)
add_dependencies(vrn_build_info vrn_build_info_values)
vrn_unit_test(build_info_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/build_info_test.cpp
  DEPS vrn_build_info LABELS windows)
