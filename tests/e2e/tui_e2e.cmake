# The text mode through the real binary: one CTest entry per group, so they run in parallel.
foreach(group InstallScreens FailureScreens RecordScreens LargeTrees Signals Tmux Demo)
  add_test(NAME e2e_tui_${group}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tui_e2e.py
      $<TARGET_FILE:varnel-installer> $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests
      ${group})
  set_tests_properties(e2e_tui_${group} PROPERTIES LABELS "e2e" TIMEOUT 300)
endforeach()
