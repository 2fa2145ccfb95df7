# Starting a program without waiting for it.
vrn_platform_library(vrn_platform_spawn TWINS spawn
  PUBLIC_DEPS vrn_error
  DEPS Threads::Threads
  WINDOWS_DEPS vrn_platform_win32)
vrn_unit_test(platform_spawn_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_spawn_test.cpp
  DEPS vrn_platform_spawn vrn_platform_file)
