# The folder picker's places: four known folders and the drive roots.
vrn_platform_library(vrn_platform_places TWINS places
  DEPS vrn_error
  POSIX_DEPS vrn_platform_dir_listing vrn_platform_file vrn_platform_system_modules
  WINDOWS_DEPS shell32 ole32)
