vrn_library(vrn_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/log.cpp PUBLIC_DEPS fmt::fmt)
vrn_library(vrn_logging SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logging.cpp
  PUBLIC_DEPS vrn_log vrn_error vrn_time vrn_platform_folders vrn_platform_file
  DEPS vrn_strings vrn_storage vrn_testing vrn_pc_settings vrn_thread_slot Threads::Threads)
vrn_unit_test(logging_format_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/logging_format_test.cpp
  DEPS vrn_logging)
vrn_unit_test(logging_filter_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/logging_filter_test.cpp
  DEPS vrn_logging)
vrn_unit_test(logging_file_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/logging_file_test.cpp
  DEPS vrn_logging Threads::Threads LABELS tsan)
vrn_unit_test(logging_setup_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/logging_setup_test.cpp
  DEPS vrn_logging)
if(TARGET logging_setup_test)
  add_executable(logging_setup_child ${CMAKE_SOURCE_DIR}/tests/unit/logging_setup_child.cpp)
  target_link_libraries(logging_setup_child PRIVATE vrn_logging vrn_testing vrn_error)
  target_compile_definitions(logging_setup_test PRIVATE
    VRN_LOGGING_CHILD="$<TARGET_FILE:logging_setup_child>")
  add_dependencies(logging_setup_test logging_setup_child)
endif()
