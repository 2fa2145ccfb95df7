vrn_library(vrn_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/record.cpp
  PUBLIC_DEPS vrn_error vrn_time
  DEPS vrn_manifest vrn_json vrn_storage vrn_strings vrn_platform_file)
vrn_unit_test(record_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/record_test.cpp DEPS vrn_record vrn_testing)
vrn_fuzz_target(record_reader SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/record_reader_fuzz.cpp DEPS vrn_record)
