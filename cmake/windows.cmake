# What the Windows build adds to the project (included by CMakeLists.txt when the target is
# Windows, after the dependencies are found): one static executable per program that imports
# only system DLLs, the prefix's static libraries wired as a static link needs them, and the
# application manifest in every program.

# Header-only libraries that the Linux build finds in /usr/include live in the prefix.
include_directories(SYSTEM ${VRN_WINDOWS_PREFIX}/include)

# libgcc, libstdc++ and winpthreads linked in: the programs need no MinGW DLL beside them.
# Sections start on page boundaries in the file as in memory, so a loader can map the image
# instead of reading all of it in before the program starts (under Wine, 80 to 150 ms of the
# start of varnel-installer.exe, which holds tens of megabytes of fonts and Unicode data).
add_link_options(-static -Wl,--file-alignment=4096)

# ICU's static libraries: callers must say so in their declarations, and the common library
# needs the data library after it.
foreach(component uc i18n)
  if(TARGET ICU::${component})
    set_property(TARGET ICU::${component} APPEND PROPERTY
      INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
  endif()
endforeach()
# The data archive (the prefix's build puts the real one, not ICU's empty stub, in its place
# and checks its size): without it every data lookup, the line-break rules for one, fails.
find_library(VRN_ICU_DATA_ARCHIVE NAMES icudt REQUIRED)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${VRN_ICU_DATA_ARCHIVE})

# The system libraries the static OpenSSL and curl call into.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)

# vrn_windows_finish_programs(): gives every executable defined so far the application
# manifest and the Windows 7 compatibility layer's objects. The layer defines the eighteen
# functions it covers and their import cells (`__imp_<Api>`); linked as objects of the program
# itself, ahead of every library, they are found before any import library could supply the
# system's, so the import table names none of them. scripts/check-windows-imports.sh checks.
function(vrn_windows_finish_programs)
  set(rc ${CMAKE_BINARY_DIR}/generated/app_manifest.rc)
  file(CONFIGURE OUTPUT ${rc}
    CONTENT "1 24 \"${CMAKE_SOURCE_DIR}/resources/windows/varnel-installer.manifest\"\n")
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/windows/varnel-installer.manifest)
  get_target_property(layer_sources vrn_win7compat SOURCES)
  get_target_property(layer_deps vrn_win7compat LINK_LIBRARIES)
  add_library(vrn_win7compat_objects OBJECT ${layer_sources})
  target_include_directories(vrn_win7compat_objects PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vrn_win7compat_objects PRIVATE ${layer_deps})
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE ${rc} $<TARGET_OBJECTS:vrn_win7compat_objects>)
      target_link_libraries(${t} PRIVATE ${layer_deps})
    endif()
  endforeach()
  # Every Windows program built imports only system DLLs and none of the layer's functions.
  add_test(NAME windows_imports
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-windows-imports.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_imports PROPERTIES LABELS windows)
endfunction()

# The system libraries whose DLLs the installer binds late: the window's (SDL's), and those
# that only folder lookups, the registry, the system certificate store or the TLS layer's
# random numbers need. kernel32, msvcrt and ws2_32 stay bound at start (ws2_32's import library
# also holds code of its own, which a delay-import library would lose). A delay-import library
# takes its import library's place whole, so of shell32's GUIDs (the only data among these)
# only those libuuid also defines can be linked: a program needing another fails to link.
set(VRN_WINDOWS_LATE_DLLS advapi32 bcrypt crypt32 gdi32 imm32 ole32 oleaut32 setupapi shell32
  user32 version winmm)

# vrn_windows_delay_load(<target>): the program binds the DLLs of VRN_WINDOWS_LATE_DLLS at the
# first call into each, not when it starts. Under Wine a DLL that needs user32 starts the
# host's font scan (and winmm its audio drivers) before main, tens of milliseconds that
# `--version-json` or a text-mode run never use. Each import library is rebuilt as a
# delay-import library of the same name in a folder searched first, so every `-l<name>` of the
# program's link (the toolchain's own among them) takes it; pkg-config's full paths to the
# toolchain's import libraries are turned back into names for that. The program also links the
# hook that loads these DLLs from the system folder only (delay_load_win.cpp).
function(vrn_windows_delay_load target)
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  if(NOT TARGET vrn_delay_imports)
    set(script ${CMAKE_SOURCE_DIR}/scripts/make-delay-import-lib.sh)
    set(outputs "")
    foreach(name IN LISTS VRN_WINDOWS_LATE_DLLS)
      find_library(VRN_IMPORT_LIB_${name} NAMES ${name} REQUIRED)
      set(out ${dir}/lib${name}.a)
      add_custom_command(OUTPUT ${out}
        COMMAND bash ${script} ${VRN_IMPORT_LIB_${name}} ${name}.dll ${out}
        DEPENDS ${script} ${VRN_IMPORT_LIB_${name}}
        COMMENT "Delay-import library for ${name}.dll")
      list(APPEND outputs ${out})
      vrn_windows_name_import_library(${VRN_IMPORT_LIB_${name}} ${name})
    endforeach()
    # A library left from a longer list would still take its `-l<name>`.
    file(GLOB present ${dir}/lib*.a)
    foreach(lib IN LISTS present)
      if(NOT lib IN_LIST outputs)
        file(REMOVE ${lib})
      endif()
    endforeach()
    add_custom_target(vrn_delay_imports DEPENDS ${outputs})
    set_property(GLOBAL PROPERTY VRN_DELAY_IMPORT_LIBS ${outputs})
  endif()
  get_property(outputs GLOBAL PROPERTY VRN_DELAY_IMPORT_LIBS)
  add_dependencies(${target} vrn_delay_imports)
  target_link_options(${target} BEFORE PRIVATE -L${dir})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
  target_sources(${target} PRIVATE
    ${CMAKE_SOURCE_DIR}/src/platform/system_modules/delay_load_win.cpp)
  target_link_libraries(${target} PRIVATE vrn_platform_system_modules)
endfunction()

# Every pkg-config target that names <path> (a toolchain import library) names <name> instead,
# which the linker then finds along its search folders.
function(vrn_windows_name_import_library path name)
  get_property(imported DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY IMPORTED_TARGETS)
  foreach(t IN LISTS imported)
    if(NOT t MATCHES "^PkgConfig::")
      continue()
    endif()
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs AND path IN_LIST libs)
      set(named "")
      foreach(lib IN LISTS libs)
        if(lib STREQUAL path)
          set(lib ${name})
        endif()
        list(APPEND named ${lib})
      endforeach()
      set_target_properties(${t} PROPERTIES INTERFACE_LINK_LIBRARIES "${named}")
    endif()
  endforeach()
endfunction()

# Dear ImGui's SDL_Renderer backend ships as a source; the prefix keeps Debian's copy.
set(VRN_IMGUI_SDLRENDERER_SRC ${VRN_WINDOWS_PREFIX}/share/imgui/backends/imgui_impl_sdlrenderer.cpp
  CACHE FILEPATH "The SDL_Renderer backend source of Dear ImGui")

# Every test executable of the Windows test set (the `windows` label), built by
# `make windows-test`.
add_custom_target(vrn_windows_tests)
