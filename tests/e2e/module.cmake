# End-to-end tests: the real binary as a child process, outside test mode.
if(NOT VRN_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME e2e_cli COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cli_test.py
    $<TARGET_FILE:varnel-installer>)
  set_tests_properties(e2e_cli PROPERTIES LABELS "e2e" TIMEOUT 300)
endif()
