# Files: open modes, positional reads and writes, length, sync, locks, atomic replacement; and
# whether a folder is one only its user (or the system) can change.
vrn_platform_library(vrn_platform_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  TWINS file folder_trust
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_folders fmt::fmt
  WINDOWS_DEPS vrn_platform_win32 advapi32)
vrn_unit_test(platform_file_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_file_test.cpp
  DEPS vrn_platform_file)
vrn_unit_test(platform_file_shared_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_file_shared_test.cpp
  DEPS vrn_platform_file LABELS windows)
