# The location and content of the user's PATH addition.
vrn_platform_library(vrn_platform_user_path TWINS user_path
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_folders fmt::fmt)
vrn_unit_test(platform_user_path_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_user_path_test.cpp
  DEPS vrn_platform_user_path)
