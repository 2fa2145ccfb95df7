vrn_library(vrn_ftl SOURCES ${CMAKE_CURRENT_LIST_DIR}/ftl.cpp PUBLIC_DEPS vrn_error)
target_link_libraries(vrn_ftl PRIVATE ICU::uc)
vrn_unit_test(ftl_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/ftl_test.cpp DEPS vrn_ftl
  LABELS windows)
