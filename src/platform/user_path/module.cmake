# The user's PATH: on Linux the installer's environment.d file, on Windows the Path value
# under HKCU\Environment.
vrn_platform_library(vrn_platform_user_path TWINS user_path
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_folders fmt::fmt
  POSIX_DEPS vrn_platform_file
  WINDOWS_DEPS vrn_platform_win32 advapi32 user32)
vrn_unit_test(platform_user_path_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_user_path_test.cpp
  DEPS vrn_platform_user_path)
if(WIN32)
  vrn_unit_test(platform_user_path_registry_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_user_path_registry_test.cpp
    DEPS vrn_platform_user_path LABELS windows RESOURCE_LOCK user_path_value)
endif()
