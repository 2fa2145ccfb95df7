# The graphical wizard: application state, pages, progress and run workers.
vrn_library(vrn_gui_app SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/end_pages.cpp
  PUBLIC_DEPS vrn_gui_shell vrn_gui_toolkit vrn_gui_picker vrn_workflow vrn_download vrn_feature
              vrn_manifest vrn_record vrn_runtime
  DEPS vrn_install vrn_i18n vrn_common vrn_licenses vrn_logging vrn_strings Threads::Threads)
