# Copying one file (CopyFileExW) for the Windows 7 compatibility layer.
vrn_library(vrn_platform_copy_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/../copy_file_posix.cpp
  DEPS vrn_platform_file vrn_platform_last_error)
vrn_unit_test(platform_copy_file_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_copy_file_test.cpp
  DEPS vrn_platform_copy_file)
