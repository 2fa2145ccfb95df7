vrn_library(vrn_chunking SOURCES ${CMAKE_CURRENT_LIST_DIR}/chunking.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_digest vrn_platform_file PkgConfig::BROTLI)
vrn_unit_test(chunking_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/chunking_test.cpp DEPS vrn_chunking)
vrn_fuzz_target(brotli_chunk SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/brotli_chunk_fuzz.cpp DEPS vrn_chunking)
vrn_bench(chunking_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/chunking_bench.cpp
  DEPS vrn_chunking vrn_digest PkgConfig::BROTLI)
