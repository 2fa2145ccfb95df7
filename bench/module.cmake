# The Windows start-up bench's floor (bench/windows.sh): a static hello-world program that every
# Windows program's treatment (static link, manifest) also reaches.
if(WIN32 AND NOT VRN_FUZZ)
  add_executable(hello_world EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/hello_world.cpp)
  set_target_properties(hello_world PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
