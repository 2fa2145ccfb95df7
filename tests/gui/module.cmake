# The window's tests: in-process on SDL's offscreen driver (one CTest per program, so one font
# atlas serves all of a program's cases), and the real binary under a private Xvfb.
if(NOT VRN_FUZZ)
  add_library(vrn_gui_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
  target_include_directories(vrn_gui_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vrn_gui_harness PUBLIC vrn_gui_shell PRIVATE vrn_i18n)

  # vrn_gui_test(<name> SOURCES <files...> [DEPS <targets...>])
  function(vrn_gui_test name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
      VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "VRN_TEST_THREADS=1;VRN_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp;SDL_VIDEODRIVER=offscreen"
      LABELS "unit;gui" TIMEOUT 300)
  endfunction()

  vrn_gui_test(gui_text_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_text_test.cpp
    DEPS vrn_gui_text vrn_imgui vrn_embedded)
  vrn_gui_test(gui_toolkit_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_toolkit_test.cpp
    DEPS vrn_gui_harness vrn_gui_toolkit vrn_system_theme)
  vrn_gui_test(gui_pages_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_pages_test.cpp
    DEPS vrn_gui_harness vrn_gui_app vrn_i18n vrn_licenses vrn_strings)
  vrn_gui_test(gui_progress_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_progress_test.cpp
    DEPS vrn_gui_harness vrn_gui_app vrn_i18n Threads::Threads)
endif()
