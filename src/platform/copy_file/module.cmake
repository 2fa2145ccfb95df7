# Copying one file (CopyFileExW) for the Windows 7 compatibility layer.
vrn_platform_library(vrn_platform_copy_file TWINS copy_file
  DEPS vrn_platform_last_error
  POSIX_DEPS vrn_platform_file)
vrn_unit_test(platform_copy_file_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_copy_file_test.cpp
  DEPS vrn_platform_copy_file)
