# The Windows start-up bench's floors (bench/windows.sh): a static hello-world program, and the
# same program importing the system DLLs that varnel-installer.exe imports (bound as the
# installer binds them: CMakeLists.txt). Every Windows
# program's treatment (static link, manifest, page-aligned sections) reaches them too.
if(WIN32 AND NOT VRN_FUZZ)
  add_executable(hello_world EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/hello_world.cpp)
  add_executable(import_floor EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/import_floor.cpp)
  target_link_libraries(import_floor PRIVATE ${VRN_WINDOWS_LATE_DLLS} ws2_32)
  set_target_properties(hello_world import_floor PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
