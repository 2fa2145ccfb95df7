# System modules and their functions by name (GetModuleHandleW, LoadLibraryW, GetProcAddress):
# the stand-in modules that answer as Windows 7 does.
vrn_platform_library(vrn_platform_system_modules TWINS system_modules
  DEPS vrn_platform_last_error)
vrn_unit_test(platform_system_modules_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_system_modules_test.cpp
  DEPS vrn_platform_system_modules LABELS windows)
vrn_unit_test(platform_system_modules_posix_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_system_modules_posix_test.cpp
  DEPS vrn_platform_system_modules)
