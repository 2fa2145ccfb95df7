# The system's light or dark preference (the desktop's color-scheme setting).
vrn_platform_library(vrn_platform_color_scheme TWINS color_scheme
  PUBLIC_DEPS vrn_error
  WINDOWS_DEPS vrn_platform_win32 advapi32)
if(WIN32)
  vrn_unit_test(platform_color_scheme_registry_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_color_scheme_registry_test.cpp
    DEPS vrn_platform_color_scheme LABELS windows RESOURCE_LOCK apps_theme_value)
endif()
