vrn_library(vrn_manifest SOURCES ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp ${CMAKE_CURRENT_LIST_DIR}/manifest_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reading.cpp
  PUBLIC_DEPS vrn_error vrn_semver vrn_time vrn_json
  DEPS fmt::fmt)
vrn_unit_test(manifest_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/manifest_test.cpp DEPS vrn_manifest)
vrn_fuzz_target(manifest_reader SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/manifest_reader_fuzz.cpp DEPS vrn_signing)
# simdjson is a benchmark anchor only; without it the bench is not built.
find_package(simdjson QUIET)
if(simdjson_FOUND)
  vrn_bench(manifest_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/manifest_bench.cpp
    DEPS vrn_manifest vrn_signing simdjson::simdjson)
endif()
