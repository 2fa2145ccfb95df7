# Signed bytes against an independent implementation (python3 + openssl CLI).
if(NOT VRN_FUZZ)
  add_test(NAME signing.signed_bytes_check
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/signed_bytes_check.py $<TARGET_FILE:release_builder>
            ${CMAKE_BINARY_DIR}/test-tmp/signed-bytes-check)
  set_tests_properties(signing.signed_bytes_check PROPERTIES LABELS "signing" TIMEOUT 600)
endif()
