# Dear ImGui 1.86 as Debian ships it: the core and the SDL2 platform backend come from
# libimgui.a; the SDL_Renderer backend is only shipped as an example source, so it is compiled
# here. Nothing of OpenGL is linked: the window draws through SDL's software renderer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VRN_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VRN_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_library(VRN_IMGUI_LIB NAMES libimgui.a imgui REQUIRED)
# Debian builds the toolkit against its own stb package, whose code libimgui.a does not hold.
find_library(VRN_STB_LIB NAMES libstb.a stb REQUIRED)
find_path(VRN_IMGUI_INCLUDE NAMES imgui.h PATH_SUFFIXES imgui REQUIRED)
set(VRN_IMGUI_SDLRENDERER_SRC
  /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_sdlrenderer.cpp
  CACHE FILEPATH "The SDL_Renderer backend source of libimgui-dev's examples")
if(NOT EXISTS ${VRN_IMGUI_SDLRENDERER_SRC})
  message(FATAL_ERROR "imgui_impl_sdlrenderer.cpp not found at ${VRN_IMGUI_SDLRENDERER_SRC} (libimgui-dev)")
endif()

add_library(vrn_imgui STATIC ${VRN_IMGUI_SDLRENDERER_SRC})
# Third-party code: built as shipped, without our warning flags.
set_source_files_properties(${VRN_IMGUI_SDLRENDERER_SRC} PROPERTIES COMPILE_OPTIONS "-w")
target_include_directories(vrn_imgui SYSTEM PUBLIC ${VRN_IMGUI_INCLUDE} ${VRN_IMGUI_INCLUDE}/backends)
target_link_libraries(vrn_imgui PUBLIC ${VRN_IMGUI_LIB} ${VRN_STB_LIB} PkgConfig::VRN_SDL2 PkgConfig::VRN_FREETYPE m)
