vrn_library(vrn_base64 SOURCES ${CMAKE_CURRENT_LIST_DIR}/base64.cpp PUBLIC_DEPS vrn_error)
vrn_unit_test(base64_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/base64_test.cpp DEPS vrn_base64
  LABELS windows)
