# Checks of the project's own scripts and rules.
if(NOT VRN_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME include_rules
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_includes.py ${CMAKE_SOURCE_DIR})
  add_test(NAME include_rules_self_test
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_includes.py --self-test)
  add_test(NAME fuzz_script
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz_script_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/test-tmp/fuzz-script)
  add_test(NAME relocate_windows_deps
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/relocate_windows_deps_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/test-tmp/relocate-windows-deps)
  set_tests_properties(include_rules include_rules_self_test fuzz_script relocate_windows_deps
    PROPERTIES LABELS "scripts")
endif()
