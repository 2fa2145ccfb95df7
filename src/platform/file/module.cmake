# Files: open modes, positional reads and writes, length, sync, locks, atomic replacement.
vrn_library(vrn_platform_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/../file_posix.cpp ${CMAKE_CURRENT_LIST_DIR}/../folder_trust_posix.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_folders)
vrn_unit_test(platform_file_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_file_test.cpp
  DEPS vrn_platform_file)
