vrn_library(vrn_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/download.cpp ${CMAKE_CURRENT_LIST_DIR}/chunk_task.cpp
  PUBLIC_DEPS vrn_error vrn_manifest vrn_signing vrn_chunking vrn_https vrn_runtime
  DEPS vrn_digest vrn_strings vrn_log vrn_build_info vrn_platform_file vrn_platform_folders)
vrn_unit_test(download_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/download_test.cpp
  DEPS vrn_download vrn_testing vrn_base64 PkgConfig::BROTLI LABELS tsan)
