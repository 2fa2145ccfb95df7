vrn_library(vrn_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/log.cpp DEPS fmt::fmt)
vrn_library(vrn_logging SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logging.cpp
  DEPS vrn_log vrn_error vrn_storage vrn_testing vrn_platform_folders Threads::Threads)
vrn_unit_test(logging_format_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/logging_format_test.cpp
  DEPS vrn_logging)
