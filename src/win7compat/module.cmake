# The Windows 7 compatibility layer: eighteen Windows functions bound on first call to the
# system's own or to a fallback, through one seam of module lookups.
vrn_library(vrn_win7compat SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/win7compat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fallbacks.cpp
  DEPS vrn_platform_system_modules vrn_platform_local_heap vrn_platform_copy_file
       vrn_platform_virtual_memory vrn_platform_thread_block vrn_platform_code_page
       vrn_platform_last_error)
vrn_unit_test(win7compat_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/win7compat_test.cpp
  DEPS vrn_win7compat Threads::Threads LABELS tsan windows
  LINUX_ONLY "Win7CompatOnThisSystem.*:Win7CompatCopyTest.PresetCancelFlagStopsTheCopy")
vrn_fuzz_target(path_cch SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/path_cch_fuzz.cpp
  DEPS vrn_win7compat)
