# Installing files, shortcuts, the PATH step, launch, uninstall, rollback and clean-up.
vrn_library(vrn_install SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exclusive_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstall.cpp
  PUBLIC_DEPS vrn_error vrn_download vrn_manifest vrn_record
  DEPS vrn_lnk vrn_log vrn_strings vrn_storage vrn_digest vrn_branding vrn_time vrn_platform_file vrn_platform_folders vrn_platform_user_path vrn_platform_spawn ZLIB::ZLIB fmt::fmt)
vrn_unit_test(install_test SOURCES
  ${CMAKE_SOURCE_DIR}/tests/unit/install_file_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/install_shortcuts_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/install_launch_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/install_uninstall_test.cpp
  DEPS vrn_install vrn_testing vrn_log vrn_strings)
vrn_bench(install_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/install_bench.cpp DEPS vrn_install)
