# End-to-end tests: the real binary as a child process, outside test mode.
if(NOT VRN_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME e2e_cli COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cli_test.py
    $<TARGET_FILE:varnel-installer>)
  set_tests_properties(e2e_cli PROPERTIES LABELS "e2e" TIMEOUT 300)

  # The engine as a front end drives it, until the text mode runs installations itself.
  add_executable(engine_driver ${CMAKE_CURRENT_LIST_DIR}/engine_driver.cpp)
  target_include_directories(engine_driver PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(engine_driver PRIVATE vrn_workflow vrn_install vrn_record vrn_logging
    vrn_invocation_settings vrn_platform_file OpenSSL::SSL)
  # One entry per test class, so they run in parallel.
  foreach(group OfflinePackage ServerRelease Fault Repair Safety Kill)
    string(TOLOWER ${group} name)
    add_test(NAME e2e_engine_${name} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/engine_test.py
      $<TARGET_FILE:engine_driver> $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests ${group}Test)
    set_tests_properties(e2e_engine_${name} PROPERTIES LABELS "e2e" TIMEOUT 600)
  endforeach()

  include(${CMAKE_CURRENT_LIST_DIR}/tui_e2e.cmake)
endif()
