# The local heap (LocalAlloc, LocalFree, LocalReAlloc) for the Windows 7 compatibility layer.
vrn_platform_library(vrn_platform_local_heap TWINS local_heap
  DEPS vrn_platform_last_error)
