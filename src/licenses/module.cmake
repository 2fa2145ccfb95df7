set(_vrn_license_src ${CMAKE_SOURCE_DIR}/resources/licenses/AGPL-3.0-only.txt)
set(_vrn_license_gen ${CMAKE_BINARY_DIR}/generated/agpl3_license_text.cpp)
add_custom_command(OUTPUT ${_vrn_license_gen}
  COMMAND ${CMAKE_COMMAND} -DIN=${_vrn_license_src} -DOUT=${_vrn_license_gen}
          -DSYMBOL=vrn_agpl3_license_text -P ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  DEPENDS ${_vrn_license_src} ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  COMMENT "Embedding the licence text"
  VERBATIM)
vrn_library(vrn_licenses SOURCES ${CMAKE_CURRENT_LIST_DIR}/licenses.cpp ${_vrn_license_gen}
  DEPS vrn_strings)
vrn_unit_test(licenses_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/licenses_test.cpp
  DEPS vrn_licenses LABELS windows)
