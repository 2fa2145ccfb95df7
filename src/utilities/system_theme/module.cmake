# The system's light or dark preference, for the front ends.
vrn_library(vrn_system_theme SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_theme.cpp
  PUBLIC_DEPS vrn_platform_color_scheme vrn_error)
