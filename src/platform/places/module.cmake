# The folder picker's places: four known folders and the drive roots.
vrn_platform_library(vrn_platform_places TWINS places
  DEPS vrn_error
  POSIX_DEPS vrn_platform_dir_listing vrn_platform_file vrn_platform_system_modules
  WINDOWS_DEPS shell32 ole32 Threads::Threads)
if(WIN32)
  vrn_unit_test(platform_places_windows_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_places_windows_test.cpp
    DEPS vrn_platform_places vrn_platform_dir_listing vrn_win7compat LABELS windows)
endif()
