# Thread names (the kernel's cut name and the full name for our logs) and threads with a
# stack of a chosen size.
vrn_platform_library(vrn_platform_thread SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_name.cpp
  TWINS thread_name thread_stack
  PUBLIC_DEPS vrn_error
  DEPS Threads::Threads
  WINDOWS_DEPS vrn_platform_win32)
vrn_unit_test(thread_name_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/thread_name_test.cpp
  DEPS vrn_platform_thread LABELS windows)
