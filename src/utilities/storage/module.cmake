vrn_library(vrn_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_strings vrn_testing vrn_platform_folders vrn_platform_file)
vrn_unit_test(storage_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/storage_test.cpp DEPS vrn_storage)
