vrn_library(vrn_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json.cpp DEPS vrn_error fmt::fmt)
