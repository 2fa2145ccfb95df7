# The program's terminal: joining the parent's console on Windows, where the program is
# windowed, and error texts that reach the user with or without one.
vrn_platform_library(vrn_platform_console TWINS console
  WINDOWS_DEPS vrn_platform_folders vrn_platform_win32 user32)
if(WIN32)
  vrn_unit_test(platform_console_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/windows/console_code_pages_test.cpp
    DEPS vrn_platform_console LABELS windows)
endif()
