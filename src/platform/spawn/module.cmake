# Starting a program without waiting for it.
vrn_library(vrn_platform_spawn SOURCES ${CMAKE_CURRENT_LIST_DIR}/../spawn_posix.cpp
  PUBLIC_DEPS vrn_error
  DEPS Threads::Threads)
vrn_unit_test(platform_spawn_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_spawn_test.cpp
  DEPS vrn_platform_spawn vrn_platform_file)
