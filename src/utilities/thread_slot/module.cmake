# Per-thread optional values in slots without destructors (header only).
add_library(vrn_thread_slot INTERFACE)
target_include_directories(vrn_thread_slot INTERFACE ${CMAKE_SOURCE_DIR}/src)
# Threads that used every thread-local slot of the program end and join.
vrn_unit_test(thread_exit_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/thread_exit_test.cpp
  DEPS vrn_testing vrn_logging vrn_platform_thread Threads::Threads LABELS tsan)
