vrn_library(vrn_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui.cpp PUBLIC_DEPS vrn_error)
vrn_unit_test(gui_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_test.cpp DEPS vrn_gui)
