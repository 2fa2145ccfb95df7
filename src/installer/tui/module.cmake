# The text-mode installer.
vrn_library(vrn_tui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals.cpp
  PUBLIC_DEPS vrn_error vrn_platform_interrupts
  DEPS vrn_workflow vrn_install vrn_feature vrn_record vrn_manifest vrn_download vrn_common
       vrn_i18n vrn_licenses vrn_strings vrn_runtime vrn_log ICU::uc fmt::fmt Threads::Threads)
# The tests reach the screens through tui_internal.h, which names the engine's types.
set(_vrn_tui_test_deps vrn_tui vrn_workflow vrn_install vrn_strings vrn_semver vrn_platform_thread)
vrn_unit_test(tui_console_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_console_test.cpp
  DEPS ${_vrn_tui_test_deps})
vrn_unit_test(tui_wizard_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_wizard_test.cpp
  DEPS ${_vrn_tui_test_deps})
vrn_unit_test(tui_runs_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_runs_test.cpp
  DEPS ${_vrn_tui_test_deps} LABELS tsan)
