vrn_library(vrn_embedded SOURCES ${CMAKE_CURRENT_LIST_DIR}/embedded.cpp)
vrn_unit_test(embedded_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/embedded_test.cpp DEPS vrn_embedded)
