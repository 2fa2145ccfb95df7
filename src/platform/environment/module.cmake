# Setting and clearing the process's environment variables (the C runtime's copy included).
vrn_platform_library(vrn_platform_environment TWINS environment
  PUBLIC_DEPS vrn_error
  WINDOWS_DEPS vrn_platform_win32)
vrn_unit_test(platform_environment_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_environment_test.cpp
  DEPS vrn_platform_environment LABELS windows)
