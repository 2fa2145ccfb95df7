vrn_library(vrn_common SOURCES ${CMAKE_CURRENT_LIST_DIR}/common.cpp
  PUBLIC_DEPS vrn_error vrn_feature vrn_record)
target_link_libraries(vrn_common PRIVATE vrn_i18n vrn_storage)
vrn_unit_test(common_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/common_test.cpp
  DEPS vrn_common vrn_i18n vrn_testing)
