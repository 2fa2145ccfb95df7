vrn_library(vrn_tui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tui.cpp PUBLIC_DEPS vrn_error)
vrn_unit_test(tui_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/tui_test.cpp DEPS vrn_tui)
