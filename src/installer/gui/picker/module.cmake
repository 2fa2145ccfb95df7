# The folder picker: its model (places, columns, history, new folder, hidden entries) over the
# platform's listings and known folders, and its dialog.
vrn_library(vrn_gui_picker SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picker_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker_view.cpp
  PUBLIC_DEPS vrn_gui_toolkit)
target_link_libraries(vrn_gui_picker PRIVATE vrn_i18n vrn_strings vrn_platform_dir_listing
  vrn_platform_places vrn_win7compat ICU::uc fmt::fmt)

vrn_unit_test(picker_model_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/picker_model_test.cpp
  DEPS vrn_gui_picker vrn_platform_file)
vrn_unit_test(picker_paths_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/picker_paths_test.cpp
  DEPS vrn_gui_picker vrn_strings LABELS windows)
if(WIN32)
  vrn_unit_test(picker_windows_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/picker_windows_test.cpp
    DEPS vrn_gui_picker LABELS windows)
endif()
vrn_unit_test(picker_places_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/picker_places_test.cpp
  DEPS vrn_platform_places vrn_platform_dir_listing vrn_win7compat)
vrn_bench(picker_navigate_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/picker_navigate_bench.cpp
  DEPS vrn_gui_picker)
# The dialog's tests run on the wizard's harness, whose helper is defined with the tests.
if(NOT VRN_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vrn_gui_test picker_view_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/picker_view_test.cpp
    DEPS vrn_gui_harness vrn_gui_picker vrn_gui_text vrn_gui_app)
endif()
vrn_bench(picker_frame_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/picker_frame_bench.cpp
  DEPS vrn_gui_picker vrn_gui_shell vrn_gui_text)
# The picker in the real binary under Xvfb, on the window tests' helpers (found once those are
# defined).
if(NOT VRN_FUZZ)
  function(vrn_picker_xvfb_test)
    add_test(NAME gui_xvfb_picker COMMAND ${_vrn_xlib_python}
      ${CMAKE_SOURCE_DIR}/tests/gui/picker_xvfb_test.py
      $<TARGET_FILE:varnel-installer> $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests)
    set_tests_properties(gui_xvfb_picker PROPERTIES LABELS "e2e;gui" TIMEOUT 300)
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vrn_picker_xvfb_test)
endif()
