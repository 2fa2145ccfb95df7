# The system's light or dark preference (the desktop's color-scheme setting).
vrn_library(vrn_platform_color_scheme SOURCES ${CMAKE_CURRENT_LIST_DIR}/../color_scheme_posix.cpp
  PUBLIC_DEPS vrn_error)
