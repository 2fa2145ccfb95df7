# Folder listings with each entry's metadata, one entry's metadata, creating one folder.
vrn_library(vrn_platform_dir_listing SOURCES ${CMAKE_CURRENT_LIST_DIR}/../dir_listing_posix.cpp
  PUBLIC_DEPS vrn_error)
