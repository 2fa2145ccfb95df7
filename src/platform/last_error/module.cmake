# The per-thread last error (GetLastError, SetLastError) that the Windows stand-ins set.
vrn_library(vrn_platform_last_error SOURCES ${CMAKE_CURRENT_LIST_DIR}/../last_error_posix.cpp)
