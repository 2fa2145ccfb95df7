# Helpers of the Windows twins: UTF-8/UTF-16 conversion and errors from Windows error codes.
if(WIN32)
  vrn_library(vrn_platform_win32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_win.cpp
    PUBLIC_DEPS vrn_error
    DEPS fmt::fmt)
endif()
