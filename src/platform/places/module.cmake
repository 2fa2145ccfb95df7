# The folder picker's places: four known folders and the drive roots.
vrn_library(vrn_platform_places SOURCES ${CMAKE_CURRENT_LIST_DIR}/../places_posix.cpp
  DEPS vrn_platform_dir_listing vrn_platform_file vrn_platform_system_modules vrn_error)
