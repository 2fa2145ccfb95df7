# The widget layer over Dear ImGui: frame context, widgets with test records, access keys,
# modal dialogs, focus scopes, theme and screen helpers.
vrn_library(vrn_gui_toolkit SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit.cpp
  PUBLIC_DEPS vrn_gui_text vrn_imgui vrn_record vrn_error
  DEPS vrn_system_theme vrn_strings fmt::fmt)
