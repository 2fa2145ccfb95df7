# The per-thread last error (GetLastError, SetLastError) that the Windows stand-ins set.
vrn_platform_library(vrn_platform_last_error TWINS last_error)
