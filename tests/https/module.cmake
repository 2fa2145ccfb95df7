# Real transfers against local servers. Registered without the test-mode variables, since
# test mode refuses real requests.
if(NOT VRN_FUZZ)
  add_executable(https_transfer_test ${CMAKE_CURRENT_LIST_DIR}/https_transfer_test.cpp)
  target_include_directories(https_transfer_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(https_transfer_test PRIVATE vrn_https vrn_invocation_settings vrn_testing
    vrn_platform_folders vrn_test_support_servers GTest::gtest)
  add_test(NAME https_transfer_test COMMAND https_transfer_test)
  set_tests_properties(https_transfer_test PROPERTIES LABELS "e2e;https;tsan" TIMEOUT 240)
endif()
