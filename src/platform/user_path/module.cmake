# The location and content of the user's PATH addition.
vrn_library(vrn_platform_user_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/../user_path_posix.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_folders fmt::fmt)
vrn_unit_test(platform_user_path_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_user_path_test.cpp
  DEPS vrn_platform_user_path)
