vrn_library(vrn_workflow SOURCES ${CMAKE_CURRENT_LIST_DIR}/workflow.cpp ${CMAKE_CURRENT_LIST_DIR}/run.cpp
  PUBLIC_DEPS vrn_error vrn_download vrn_feature vrn_manifest vrn_record
  DEPS vrn_install vrn_signing vrn_chunking vrn_pc_settings vrn_branding vrn_log vrn_storage vrn_strings vrn_platform_file vrn_platform_folders vrn_platform_dir_listing vrn_runtime)
vrn_unit_test(workflow_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/workflow_test.cpp
  DEPS vrn_workflow vrn_testing vrn_release_builder vrn_base64 PkgConfig::BROTLI LABELS tsan)
if(TARGET workflow_test)
  target_include_directories(workflow_test PRIVATE ${CMAKE_SOURCE_DIR})
endif()
vrn_bench(engine_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/engine_bench.cpp
  DEPS vrn_workflow vrn_release_builder vrn_invocation_settings vrn_test_support_servers vrn_chunking
    OpenSSL::SSL OpenSSL::Crypto PkgConfig::BROTLI)
if(TARGET engine_bench)
  target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR})
endif()
