# Test support of the CRLite module: the filter writer and the cache seeding.
vrn_library(vrn_crlite_test_support
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filter_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cache_seed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_certificates.cpp
  DEPS vrn_https OpenSSL::Crypto fmt::fmt)
target_include_directories(vrn_crlite_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)

vrn_unit_test(crlite_filter_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_filter_test.cpp
  DEPS vrn_https vrn_crlite_test_support)

vrn_unit_test(crlite_certificate_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_certificate_test.cpp
  DEPS vrn_https vrn_crlite_test_support)

vrn_unit_test(crlite_query_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_query_test.cpp
  DEPS vrn_https vrn_crlite_test_support)

vrn_unit_test(crlite_cache_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_cache_test.cpp
  DEPS vrn_https vrn_crlite_test_support vrn_testing)

vrn_unit_test(crlite_state_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_state_test.cpp
  DEPS vrn_https vrn_crlite_test_support vrn_testing
  LABELS tsan)

vrn_unit_test(crlite_refresh_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_refresh_test.cpp
  DEPS vrn_https vrn_crlite_test_support vrn_testing vrn_invocation_settings
  LABELS tsan)

vrn_unit_test(crlite_verifier_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/crlite_verifier_test.cpp
  DEPS vrn_https vrn_crlite_test_support vrn_testing vrn_invocation_settings)

# The decoder alone: it needs nothing of the rest of the module.
vrn_fuzz_target(filter_decoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_filter_decoder.cpp
          ${CMAKE_SOURCE_DIR}/src/utilities/https/crlite/filter.cpp
  DEPS vrn_error vrn_digest fmt::fmt)

# Real GETs against local servers, registered without the test-mode variables, since test mode
# refuses real requests.
if(NOT VRN_FUZZ)
  add_executable(crlite_e2e_test ${CMAKE_CURRENT_LIST_DIR}/crlite_e2e_test.cpp)
  target_include_directories(crlite_e2e_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(crlite_e2e_test PRIVATE vrn_crlite_test_support vrn_https
    vrn_invocation_settings vrn_testing vrn_test_support_servers GTest::gtest)
  add_test(NAME crlite_e2e_test COMMAND crlite_e2e_test)
  set_tests_properties(crlite_e2e_test PROPERTIES LABELS "e2e;crlite;tsan" TIMEOUT 240)
endif()

vrn_bench(crlite_bench
  SOURCES ${CMAKE_SOURCE_DIR}/bench/crlite_bench.cpp
  DEPS vrn_https vrn_crlite_test_support vrn_platform_folders)
