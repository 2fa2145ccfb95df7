vrn_library(vrn_error SOURCES ${CMAKE_CURRENT_LIST_DIR}/error.cpp PUBLIC_DEPS fmt::fmt)
vrn_unit_test(error_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/error_test.cpp DEPS vrn_error
  LABELS windows)
