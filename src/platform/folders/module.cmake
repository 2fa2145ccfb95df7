# The platform layer's known-folder lookup, process facts and random source.
vrn_platform_library(vrn_platform_folders TWINS known_folders process random
  PUBLIC_DEPS vrn_error
  WINDOWS_DEPS vrn_platform_win32 shell32 ole32 bcrypt)
vrn_unit_test(platform_folders_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_folders_test.cpp
  DEPS vrn_platform_folders LABELS windows)
vrn_unit_test(platform_folders_posix_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_folders_posix_test.cpp
  DEPS vrn_platform_folders)
