vrn_library(vrn_manifest SOURCES ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp
  DEPS vrn_error vrn_semver vrn_time fmt::fmt)
