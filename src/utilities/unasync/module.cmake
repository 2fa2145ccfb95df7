vrn_library(vrn_unasync SOURCES ${CMAKE_CURRENT_LIST_DIR}/unasync.cpp
  PUBLIC_DEPS vrn_runtime vrn_error
  DEPS vrn_log vrn_testing vrn_platform_thread)
vrn_unit_test(unasync_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/unasync_test.cpp
  DEPS vrn_unasync vrn_testing LABELS tsan)
