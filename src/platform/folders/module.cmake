# The platform layer's known-folder lookup, process facts and random source.
set(_vrn_platform_dir ${CMAKE_CURRENT_LIST_DIR}/..)
vrn_library(vrn_platform_folders SOURCES
  ${_vrn_platform_dir}/known_folders_posix.cpp
  ${_vrn_platform_dir}/process_posix.cpp
  ${_vrn_platform_dir}/random_posix.cpp
  DEPS vrn_error)
