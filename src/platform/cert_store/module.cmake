# The system's trusted root certificates in an OpenSSL store (the Windows ROOT store through
# CryptoAPI; OpenSSL's default verify paths on Linux).
vrn_platform_library(vrn_platform_cert_store TWINS cert_store
  PUBLIC_DEPS vrn_error OpenSSL::Crypto
  WINDOWS_DEPS vrn_platform_win32 crypt32)
vrn_unit_test(platform_cert_store_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_cert_store_test.cpp
  DEPS vrn_platform_cert_store LABELS windows)
