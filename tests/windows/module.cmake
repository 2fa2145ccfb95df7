# The Windows program's smoke test under Wine: --version-json, then an offline unattended
# install of a small release made by the Windows release builder. The end-to-end cases under
# Wine (e2e.py) install from the local HTTPS server, repair, uninstall and cancel; two small
# helpers add the test CA to the user's Root store and press Ctrl+C in a console, and a third
# seeds a revocation filter that lists the server's certificate.
if(WIN32)
  add_executable(smoke_launched ${CMAKE_CURRENT_LIST_DIR}/launched.cpp)
  add_executable(add_root_cert ${CMAKE_CURRENT_LIST_DIR}/add_root_cert.cpp)
  target_link_libraries(add_root_cert PRIVATE crypt32)
  add_executable(console_ctrl_c ${CMAKE_CURRENT_LIST_DIR}/console_ctrl_c.cpp)
  target_include_directories(console_ctrl_c PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(console_ctrl_c PRIVATE -municode)
  add_executable(seed_revoking_filter ${CMAKE_CURRENT_LIST_DIR}/seed_revoking_filter.cpp)
  target_link_libraries(seed_revoking_filter PRIVATE vrn_crlite_test_support vrn_https
    OpenSSL::Crypto)
  add_dependencies(vrn_windows_tests smoke_launched add_root_cert console_ctrl_c
    seed_revoking_filter varnel-installer release_builder)
  add_test(NAME windows_smoke
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_smoke PROPERTIES LABELS windows RESOURCE_LOCK user_path_value
    TIMEOUT 600)
  add_test(NAME windows_e2e
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/e2e.py ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_tests_properties(windows_e2e PROPERTIES LABELS windows TIMEOUT 600)
endif()
# Its standard streams: pipes, files, a message box without a console, the console of the
# terminal that started it (console_screen reads that console's screen), the terminal's Ctrl+C
# while the window runs, and a fault's diagnostic (fault_exit, a windowed program whose main
# thread faults inside the installer's entry); also the DLLs it starts with and where the ones
# it binds later come from.
if(WIN32)
  add_executable(console_screen ${CMAKE_CURRENT_LIST_DIR}/console_screen.cpp)
  target_include_directories(console_screen PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(console_screen PRIVATE -municode)
  add_executable(fault_exit ${CMAKE_CURRENT_LIST_DIR}/fault_exit.cpp)
  target_include_directories(fault_exit PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fault_exit PRIVATE vrn_entry vrn_platform_console)
  target_link_options(fault_exit PRIVATE -mwindows)
  # planted.dll, planted beside a copy of the installer under a system DLL's name.
  add_library(planted_dll SHARED ${CMAKE_CURRENT_LIST_DIR}/planted_dll.cpp)
  set_target_properties(planted_dll PROPERTIES PREFIX "" OUTPUT_NAME planted
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(vrn_windows_tests error_test picker_paths_test console_screen fault_exit
    console_ctrl_c planted_dll varnel-installer)
  # The DLLs bound late, which --version-json must not start.
  list(JOIN VRN_WINDOWS_LATE_DLLS " " late_dlls)
  add_test(NAME windows_console
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console.sh ${CMAKE_BINARY_DIR} "${late_dlls}")
  set_tests_properties(windows_console PROPERTIES LABELS windows TIMEOUT 300)
endif()
