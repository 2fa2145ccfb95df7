vrn_library(vrn_runtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_log vrn_testing vrn_platform_thread Threads::Threads)
vrn_unit_test(runtime_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/runtime_test.cpp
  DEPS vrn_runtime vrn_testing LABELS tsan)
