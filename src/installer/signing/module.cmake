vrn_library(vrn_signing SOURCES ${CMAKE_CURRENT_LIST_DIR}/ed25519.cpp ${CMAKE_CURRENT_LIST_DIR}/manifest_signing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verification.cpp
  PUBLIC_DEPS vrn_error vrn_base64 vrn_manifest
  DEPS vrn_json vrn_time vrn_digest vrn_platform_file OpenSSL::Crypto)
vrn_unit_test(signing_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/signing_test.cpp DEPS vrn_signing vrn_time)
