# Test servers and the test CA, for networking tests of any module (see servers.h).
if(NOT VRN_FUZZ)
  add_library(vrn_test_support_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/servers.cpp)
  target_include_directories(vrn_test_support_servers PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(vrn_test_support_servers PRIVATE VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(vrn_test_support_servers PUBLIC Threads::Threads)
endif()
