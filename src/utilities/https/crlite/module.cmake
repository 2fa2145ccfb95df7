set(VRN_CRLITE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VRN_CRLITE_SOURCES
  ${VRN_CRLITE_DIR}/filter.cpp
  ${VRN_CRLITE_DIR}/certificate.cpp
  ${VRN_CRLITE_DIR}/cache_files.cpp
  ${VRN_CRLITE_DIR}/manifest_json.cpp
  ${VRN_CRLITE_DIR}/state.cpp)
set(VRN_CRLITE_DEPS vrn_error vrn_log vrn_storage vrn_testing vrn_invocation_settings
  OpenSSL::SSL OpenSSL::Crypto fmt::fmt)
# The refresh needs the HTTPS client and the PC settings; until both are in the tree the hooks
# accept everything.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/utilities/https/module.cmake
   AND EXISTS ${CMAKE_SOURCE_DIR}/src/utilities/pc_settings/module.cmake)
  list(APPEND VRN_CRLITE_SOURCES ${VRN_CRLITE_DIR}/source.cpp ${VRN_CRLITE_DIR}/refresh.cpp
    ${VRN_CRLITE_DIR}/verifier.cpp)
  list(APPEND VRN_CRLITE_DEPS vrn_https vrn_pc_settings vrn_branding vrn_unasync)
else()
  list(APPEND VRN_CRLITE_SOURCES ${VRN_CRLITE_DIR}/crlite_stub.cpp)
endif()
vrn_library(vrn_crlite SOURCES ${VRN_CRLITE_SOURCES} DEPS ${VRN_CRLITE_DEPS})
