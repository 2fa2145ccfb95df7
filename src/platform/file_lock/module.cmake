# Open files with whole-file locks (open-file-description locks) for the settings file.
vrn_library(vrn_platform_file_lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/../file_lock_posix.cpp
  DEPS vrn_error)
