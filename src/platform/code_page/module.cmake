# ANSI code page text to UTF-16 (MultiByteToWideChar), the ANSI code page being UTF-8.
vrn_platform_library(vrn_platform_code_page TWINS code_page
  DEPS vrn_platform_last_error)
vrn_unit_test(platform_code_page_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/platform_code_page_test.cpp
  DEPS vrn_platform_code_page LABELS windows LINUX_ONLY "CodePage.StandIn*")
