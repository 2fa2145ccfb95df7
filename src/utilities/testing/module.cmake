vrn_library(vrn_testing SOURCES ${CMAKE_CURRENT_LIST_DIR}/testing.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_strings vrn_platform_folders vrn_thread_slot)
vrn_unit_test(testing_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/testing_test.cpp
  DEPS vrn_testing Threads::Threads)
