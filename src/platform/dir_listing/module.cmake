# Folder listings with each entry's metadata, one entry's metadata, creating one folder.
vrn_platform_library(vrn_platform_dir_listing TWINS dir_listing
  PUBLIC_DEPS vrn_error
  WINDOWS_DEPS vrn_platform_win32)
