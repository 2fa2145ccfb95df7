# The platform layer's known-folder lookup, process facts and random source.
set(_vrn_platform_dir ${CMAKE_CURRENT_LIST_DIR}/..)
vrn_library(vrn_platform_folders SOURCES
  ${_vrn_platform_dir}/known_folders_posix.cpp
  ${_vrn_platform_dir}/process_posix.cpp
  ${_vrn_platform_dir}/random_posix.cpp
  PUBLIC_DEPS vrn_error)
vrn_unit_test(platform_folders_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_folders_test.cpp
  DEPS vrn_platform_folders)
