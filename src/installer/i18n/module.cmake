find_package(ICU REQUIRED COMPONENTS uc i18n)
# The catalogues present in resources/locales/ are compiled in; adding or removing one makes
# the build configure again.
file(GLOB _vrn_catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/locales/*.ftl)
list(SORT _vrn_catalogues)
set(_vrn_catalogues_gen ${CMAKE_BINARY_DIR}/generated/locale_catalogues.cpp)
string(REPLACE ";" "|" _vrn_catalogue_list "${_vrn_catalogues}")
add_custom_command(OUTPUT ${_vrn_catalogues_gen}
  COMMAND ${CMAKE_COMMAND} "-DFILES=${_vrn_catalogue_list}" -DOUT=${_vrn_catalogues_gen}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_catalogues.cmake
  DEPENDS ${_vrn_catalogues} ${CMAKE_CURRENT_LIST_DIR}/embed_catalogues.cmake
  COMMENT "Embedding the message catalogues"
  VERBATIM)
vrn_library(vrn_i18n SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/locale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundles.cpp
  ${_vrn_catalogues_gen}
  PUBLIC_DEPS vrn_ftl)
target_link_libraries(vrn_i18n PRIVATE vrn_embedded vrn_branding vrn_strings ICU::uc)

vrn_unit_test(i18n_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/i18n_test.cpp
  DEPS vrn_i18n ICU::uc)
vrn_unit_test(i18n_catalogue_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/i18n_catalogue_test.cpp
  DEPS vrn_i18n ICU::uc ICU::i18n)
# Concurrency: formatting while the language changes, and the racing first lookups, each in
# its own executable so the latter really is the process's first.
vrn_unit_test(i18n_threads_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/i18n_threads_test.cpp
  DEPS vrn_i18n Threads::Threads LABELS tsan)
vrn_unit_test(i18n_first_lookup_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/i18n_first_lookup_test.cpp
  DEPS vrn_i18n Threads::Threads LABELS tsan)
if(TARGET i18n_catalogue_test)
  target_compile_definitions(i18n_catalogue_test PRIVATE
    VRN_LOCALES_DIR="${CMAKE_SOURCE_DIR}/resources/locales")
endif()
vrn_bench(i18n_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/i18n_bench.cpp
  DEPS vrn_i18n fmt::fmt)
