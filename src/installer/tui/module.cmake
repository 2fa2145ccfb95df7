# The text-mode installer.
vrn_library(vrn_tui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals.cpp
  DEPS vrn_error vrn_workflow vrn_install vrn_feature vrn_record vrn_manifest vrn_download
       vrn_common vrn_i18n vrn_licenses vrn_strings vrn_runtime vrn_log ICU::uc fmt::fmt
       Threads::Threads)
vrn_unit_test(tui_console_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_console_test.cpp
  DEPS vrn_tui)
vrn_unit_test(tui_wizard_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_wizard_test.cpp
  DEPS vrn_tui)
vrn_unit_test(tui_runs_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_runs_test.cpp
  DEPS vrn_tui LABELS tsan)
