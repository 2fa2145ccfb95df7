# The CRLite half of the HTTPS module (included by ../module.cmake): the revocation check of
# the client and the refresh that downloads with the client are one library.
set(VRN_CRLITE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VRN_CRLITE_SOURCES
  ${VRN_CRLITE_DIR}/filter.cpp
  ${VRN_CRLITE_DIR}/certificate.cpp
  ${VRN_CRLITE_DIR}/cache_files.cpp
  ${VRN_CRLITE_DIR}/state.cpp
  ${VRN_CRLITE_DIR}/query.cpp
  ${VRN_CRLITE_DIR}/clock.cpp
  ${VRN_CRLITE_DIR}/io.cpp
  ${VRN_CRLITE_DIR}/refresh.cpp
  ${VRN_CRLITE_DIR}/refresh_records.cpp
  ${VRN_CRLITE_DIR}/verifier.cpp
  ${VRN_CRLITE_DIR}/records_json.cpp
  ${VRN_CRLITE_DIR}/source.cpp)
set(VRN_CRLITE_DEPS vrn_error vrn_digest vrn_platform_file vrn_log vrn_storage vrn_testing
  vrn_invocation_settings vrn_branding vrn_unasync vrn_json vrn_pc_settings OpenSSL::SSL
  OpenSSL::Crypto fmt::fmt)
