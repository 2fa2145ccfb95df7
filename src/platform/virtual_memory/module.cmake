# The memory region that holds an address (VirtualQuery), from /proc/self/maps.
vrn_platform_library(vrn_platform_virtual_memory TWINS virtual_memory
  DEPS vrn_platform_last_error
  POSIX_DEPS vrn_platform_file)
