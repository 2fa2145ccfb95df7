# The window shell: SDL window, software renderer, event loop.
vrn_library(vrn_gui_shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell.cpp
  PUBLIC_DEPS vrn_gui_toolkit vrn_imgui vrn_error)
