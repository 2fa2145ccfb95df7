vrn_library(vrn_entry SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry.cpp
  PUBLIC_DEPS vrn_error
  DEPS vrn_build_info vrn_platform_console vrn_strings vrn_invocation_settings vrn_logging vrn_platform_folders vrn_tui vrn_gui CLI11::CLI11 OpenSSL::SSL fmt::fmt)
add_executable(varnel-installer ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(varnel-installer PRIVATE vrn_entry vrn_platform_console)
# A windowed program on Windows: Explorer opens no console window for it (it joins a
# terminal's console itself). The entry stays main(); the test programs stay console ones.
if(WIN32)
  target_link_options(varnel-installer PRIVATE -mwindows)
endif()
# Whole, so that the codecs' IPC registrations (start-up routines nobody calls) stay in.
target_link_libraries(varnel-installer PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vrn_formats_kivo>")
vrn_unit_test(cli_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/cli_test.cpp DEPS vrn_entry)
vrn_unit_test(entry_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/entry_test.cpp DEPS vrn_entry Threads::Threads OpenSSL::Crypto)
