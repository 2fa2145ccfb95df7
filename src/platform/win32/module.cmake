# Helpers of the Windows twins: UTF-8/UTF-16 conversion, errors from Windows error codes, raw
# registry values.
if(WIN32)
  vrn_library(vrn_platform_win32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_win.cpp
    PUBLIC_DEPS vrn_error
    DEPS fmt::fmt advapi32)
endif()
if(WIN32)
  vrn_unit_test(platform_win_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_win_test.cpp
    DEPS vrn_platform_dir_listing vrn_platform_folders vrn_platform_last_error
         vrn_platform_local_heap vrn_platform_spawn vrn_platform_system_modules
         vrn_platform_thread_block vrn_platform_virtual_memory
    LABELS windows)
endif()
if(WIN32)
  vrn_unit_test(platform_win32_registry_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/windows/platform_win32_registry_test.cpp
    DEPS vrn_platform_win32 advapi32 LABELS windows)
endif()
