vrn_library(vrn_crlite SOURCES ${CMAKE_CURRENT_LIST_DIR}/crlite_stub.cpp DEPS vrn_error OpenSSL::SSL OpenSSL::Crypto)
