vrn_library(vrn_semver SOURCES ${CMAKE_CURRENT_LIST_DIR}/semver.cpp PUBLIC_DEPS vrn_error)
vrn_unit_test(semver_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/semver_test.cpp DEPS vrn_semver
  LABELS windows)
