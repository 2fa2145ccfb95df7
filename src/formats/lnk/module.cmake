vrn_library(vrn_lnk SOURCES ${CMAKE_CURRENT_LIST_DIR}/lnk.cpp PUBLIC_DEPS vrn_error
  DEPS vrn_strings)
vrn_unit_test(lnk_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/lnk_test.cpp DEPS vrn_lnk vrn_strings
  LABELS windows)
vrn_unit_test(lnk_lnkinfo_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/lnk_lnkinfo_test.cpp
  DEPS vrn_lnk)
