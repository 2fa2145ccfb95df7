vrn_library(vrn_pc_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/pc_settings.cpp
  PUBLIC_DEPS vrn_error vrn_json vrn_branding
  DEPS vrn_storage vrn_testing vrn_platform_file)
vrn_unit_test(pc_settings_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/pc_settings_test.cpp
  DEPS vrn_pc_settings Threads::Threads)
vrn_fuzz_target(pc_settings_reader SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/pc_settings_reader_fuzz.cpp
  DEPS vrn_pc_settings)
