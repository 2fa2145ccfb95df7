# Test support of the CRLite module: the filter writer and the cache seeding.
vrn_library(vrn_crlite_test_support
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filter_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cache_seed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_certificates.cpp
  DEPS vrn_crlite OpenSSL::Crypto fmt::fmt)
target_include_directories(vrn_crlite_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)

vrn_unit_test(crlite_filter_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_filter_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support)

vrn_unit_test(crlite_certificate_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_certificate_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support)

vrn_unit_test(crlite_query_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_query_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support)

vrn_unit_test(crlite_cache_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_cache_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support vrn_testing)

vrn_unit_test(crlite_state_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_state_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support vrn_testing)

vrn_unit_test(crlite_refresh_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_refresh_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support vrn_testing vrn_invocation_settings)

vrn_unit_test(crlite_verifier_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_verifier_test.cpp
  DEPS vrn_crlite vrn_crlite_test_support vrn_testing vrn_invocation_settings)

vrn_fuzz_target(filter_decoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_filter_decoder.cpp
  DEPS vrn_crlite)
