# The memory region that holds an address (VirtualQuery), from /proc/self/maps.
vrn_library(vrn_platform_virtual_memory
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../virtual_memory_posix.cpp
  DEPS vrn_platform_file vrn_platform_last_error)
