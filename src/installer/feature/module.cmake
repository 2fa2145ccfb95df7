vrn_library(vrn_feature SOURCES ${CMAKE_CURRENT_LIST_DIR}/feature.cpp PUBLIC_DEPS vrn_error vrn_manifest)
vrn_unit_test(feature_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/feature_test.cpp DEPS vrn_feature vrn_platform_thread)
