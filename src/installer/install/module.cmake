# Installing files, shortcuts, the PATH step, launch, uninstall, rollback and clean-up.
vrn_library(vrn_install SOURCES ${CMAKE_CURRENT_LIST_DIR}/install.cpp
  DEPS vrn_error vrn_manifest vrn_record)
