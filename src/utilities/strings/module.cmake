vrn_library(vrn_strings SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings.cpp
  DEPS vrn_error vrn_platform_folders fmt::fmt)
vrn_unit_test(strings_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/strings_test.cpp DEPS vrn_strings
  LABELS windows)
