# The official domain is a cache setting; it goes into a generated header as a C string, so
# only host-name characters are allowed.
if(NOT VRN_OFFICIAL_DOMAIN MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "VRN_OFFICIAL_DOMAIN must be a host name, not '${VRN_OFFICIAL_DOMAIN}'")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/vrn_branding_config.h CONTENT
"#pragma once
#define VRN_BRANDING_OFFICIAL_DOMAIN \"${VRN_OFFICIAL_DOMAIN}\"
")
vrn_library(vrn_branding SOURCES ${CMAKE_CURRENT_LIST_DIR}/branding.cpp
  DEPS vrn_build_info)
vrn_unit_test(branding_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/branding_test.cpp
  DEPS vrn_branding)
if(TARGET branding_test)
  target_compile_definitions(branding_test PRIVATE VRN_EXPECTED_DOMAIN="${VRN_OFFICIAL_DOMAIN}")
endif()
