vrn_library(vrn_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json.cpp PUBLIC_DEPS vrn_error DEPS vrn_strings fmt::fmt)
vrn_unit_test(json_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/json_test.cpp DEPS vrn_json
  LABELS windows)
vrn_fuzz_target(json_reader SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/json_reader_fuzz.cpp DEPS vrn_json)
