# The release builder used by tests and the demo (not shipped).
vrn_library(vrn_release_builder SOURCES ${CMAKE_CURRENT_LIST_DIR}/release_builder.cpp
  PUBLIC_DEPS vrn_manifest vrn_signing
  DEPS vrn_base64 vrn_json vrn_strings vrn_time vrn_digest vrn_platform_file PkgConfig::BROTLI Threads::Threads)
if(NOT VRN_FUZZ)
  add_executable(release_builder ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(release_builder PRIVATE vrn_release_builder CLI11::CLI11)
endif()
vrn_unit_test(release_builder_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/release_builder_test.cpp
  DEPS vrn_release_builder vrn_chunking LABELS tsan)
if(TARGET release_builder_test)
  target_include_directories(release_builder_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
vrn_bench(release_builder_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/release_builder_bench.cpp
  DEPS PkgConfig::BROTLI Threads::Threads)
if(TARGET release_builder_bench AND TARGET release_builder)
  add_dependencies(release_builder_bench release_builder)
endif()
