# The system's light or dark preference (the desktop's color-scheme setting).
vrn_platform_library(vrn_platform_color_scheme TWINS color_scheme
  PUBLIC_DEPS vrn_error
  WINDOWS_DEPS vrn_platform_win32 advapi32)
