# The graphical installer's entry points (the wizard itself is in app/, its parts beside it).
vrn_library(vrn_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui.cpp PUBLIC_DEPS vrn_error
  DEPS vrn_gui_app vrn_common)
vrn_unit_test(gui_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_test.cpp DEPS vrn_gui)
