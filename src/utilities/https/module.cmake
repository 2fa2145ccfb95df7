# The HTTPS client with its CRLite revocation check (crlite/): one library, since the client
# runs the check and the check's refresh downloads with the client. The compiled-in roots are
# assembled from resources/certs/roots.pem.
include(${CMAKE_CURRENT_LIST_DIR}/crlite/sources.cmake)
set(VRN_HTTPS_ROOTS_PEM ${CMAKE_SOURCE_DIR}/resources/certs/roots.pem)
vrn_embed_blobs(${CMAKE_BINARY_DIR}/generated/https_roots.S
  vrn_https_roots_pem ${VRN_HTTPS_ROOTS_PEM})
vrn_library(vrn_https SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/get.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls.cpp
  ${CMAKE_BINARY_DIR}/generated/https_roots.S
  ${VRN_CRLITE_SOURCES}
  PUBLIC_DEPS vrn_runtime vrn_error
  DEPS vrn_invocation_settings vrn_pc_settings vrn_platform_cert_store vrn_testing vrn_unasync vrn_branding vrn_strings ${VRN_CRLITE_DEPS} CURL::libcurl ICU::uc Threads::Threads)
vrn_unit_test(https_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/https_test.cpp
  DEPS vrn_https vrn_invocation_settings vrn_pc_settings vrn_testing LABELS tsan windows)
if(NOT VRN_FUZZ)
  vrn_bench(https_pool_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/https_pool_bench.cpp
    DEPS vrn_https vrn_invocation_settings vrn_test_support_servers)
  target_include_directories(https_pool_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
