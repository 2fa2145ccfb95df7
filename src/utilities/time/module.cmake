vrn_library(vrn_time SOURCES ${CMAKE_CURRENT_LIST_DIR}/time.cpp PUBLIC_DEPS vrn_error DEPS date::date fmt::fmt)
vrn_unit_test(time_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/time_test.cpp DEPS vrn_time
  LABELS windows)
