# The Windows program's smoke test under Wine: --version-json, then an offline unattended
# install of a small release made by the Windows release builder.
if(WIN32)
  add_executable(smoke_launched ${CMAKE_CURRENT_LIST_DIR}/launched.cpp)
  add_dependencies(vrn_windows_tests smoke_launched varnel-installer release_builder)
  add_test(NAME windows_smoke
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_smoke PROPERTIES LABELS windows RESOURCE_LOCK user_path_value
    TIMEOUT 600)
endif()
# Its standard streams: pipes, files, a message box without a console.
if(WIN32)
  add_dependencies(vrn_windows_tests error_test picker_paths_test)
  add_test(NAME windows_console
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_console PROPERTIES LABELS windows TIMEOUT 300)
endif()
