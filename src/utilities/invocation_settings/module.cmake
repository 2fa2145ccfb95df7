vrn_library(vrn_invocation_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/invocation_settings.cpp
  PUBLIC_DEPS vrn_error)
vrn_unit_test(invocation_settings_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/invocation_settings_test.cpp DEPS vrn_invocation_settings)
