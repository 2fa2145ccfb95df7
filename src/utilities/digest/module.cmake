# SHA-256 over memory, readers and files.
vrn_library(vrn_digest SOURCES ${CMAKE_CURRENT_LIST_DIR}/digest.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_platform_file OpenSSL::Crypto)
vrn_unit_test(digest_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/digest_test.cpp
  DEPS vrn_digest)
