# ANSI code page text to UTF-16 (MultiByteToWideChar), the ANSI code page being UTF-8.
vrn_library(vrn_platform_code_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/../code_page_posix.cpp
  DEPS vrn_platform_last_error)
vrn_unit_test(platform_code_page_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_code_page_test.cpp
  DEPS vrn_platform_code_page)
