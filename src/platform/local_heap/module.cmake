# The local heap (LocalAlloc, LocalFree, LocalReAlloc) for the Windows 7 compatibility layer.
vrn_library(vrn_platform_local_heap SOURCES ${CMAKE_CURRENT_LIST_DIR}/../local_heap_posix.cpp
  DEPS vrn_platform_last_error)
