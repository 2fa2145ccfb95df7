# Test servers and the test CA, for networking tests of any module (see servers.h).
if(NOT VRN_FUZZ)
  add_library(vrn_test_support_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/servers.cpp)
  target_include_directories(vrn_test_support_servers PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(vrn_test_support_servers PRIVATE VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(vrn_test_support_servers PUBLIC Threads::Threads)
endif()
# The real installer against a release server that misbehaves on purpose, and what it leaves
# in its storage folder.
if(NOT VRN_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME support_hostile_server COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/hostile_server_test.py
    $<TARGET_FILE:varnel-installer> $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests)
  set_tests_properties(support_hostile_server PROPERTIES LABELS "e2e;https" TIMEOUT 300)
  if(VRN_SANITIZE)
    set_tests_properties(support_hostile_server PROPERTIES ENVIRONMENT "VRN_SANITIZED=1")
  endif()
endif()
