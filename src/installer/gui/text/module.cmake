# The window's fonts (embedded from the Debian font packages), their registration and the
# mapping of texts to the toolkit's glyphs, with bidi reordering and shaping.
include(${CMAKE_SOURCE_DIR}/resources/fonts/fonts.cmake)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
pkg_check_modules(VRN_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)

set(_vrn_gui_fonts_gen ${CMAKE_BINARY_DIR}/generated/gui_fonts_embedded.cpp)
set(_vrn_gui_fonts_asm ${CMAKE_BINARY_DIR}/generated/gui_fonts_embedded.S)
vrn_embed_fonts(${_vrn_gui_fonts_gen} ${_vrn_gui_fonts_asm})

file(GLOB _vrn_gui_catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/locales/*.ftl)
list(SORT _vrn_gui_catalogues)
set(_vrn_gui_chars_gen ${CMAKE_BINARY_DIR}/generated/gui_catalogue_chars.cpp)
add_custom_command(OUTPUT ${_vrn_gui_chars_gen}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/catalogue_chars.py ${_vrn_gui_chars_gen}
          ${_vrn_gui_catalogues}
  DEPENDS ${_vrn_gui_catalogues} ${CMAKE_CURRENT_LIST_DIR}/catalogue_chars.py
  COMMENT "Collecting the characters of the message catalogues"
  VERBATIM)

vrn_library(vrn_gui_text SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_system.cpp
  ${_vrn_gui_fonts_gen}
  ${_vrn_gui_fonts_asm}
  ${_vrn_gui_chars_gen}
  PUBLIC_DEPS vrn_embedded
  DEPS vrn_error vrn_imgui vrn_platform_console PkgConfig::VRN_HARFBUZZ ICU::uc)
vrn_unit_test(icu_data_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/icu_data_test.cpp
  DEPS ICU::uc LABELS windows)
