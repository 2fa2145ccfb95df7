vrn_library(vrn_crlite
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/certificate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crlite_stub.cpp
  DEPS vrn_error OpenSSL::SSL OpenSSL::Crypto)
