# The window's tests: in-process on SDL's offscreen driver (one CTest per program, so one font
# atlas serves all of a program's cases), and the real binary under a private Xvfb.
if(NOT VRN_FUZZ)
  add_library(vrn_gui_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
  target_include_directories(vrn_gui_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vrn_gui_harness PUBLIC vrn_gui_shell
    PRIVATE vrn_i18n vrn_platform_environment vrn_platform_folders vrn_strings)

  # vrn_gui_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>])
  # The label `windows` puts the program into the Windows test set, run whole under Wine and
  # judged by its XML report (scripts/wine-run.sh); the Windows build defines the others but
  # neither builds nor registers them.
  function(vrn_gui_test name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    vrn_test_executable(${name} registered SOURCES ${A_SOURCES} DEPS ${A_DEPS} LABELS ${A_LABELS})
    if(NOT registered)
      return()
    endif()
    set(args "")
    if(WIN32)
      set(args --gtest_filter=*)
    endif()
    add_test(NAME ${name} COMMAND ${name} ${args})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "VRN_TEST_THREADS=1;VRN_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp;SDL_VIDEODRIVER=offscreen"
      LABELS "unit;gui;${A_LABELS}" TIMEOUT 300)
  endfunction()

  vrn_gui_test(gui_text_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_text_test.cpp
    DEPS vrn_gui_text vrn_imgui vrn_embedded LABELS windows)
  vrn_gui_test(gui_toolkit_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_toolkit_test.cpp
    DEPS vrn_gui_harness vrn_gui_toolkit vrn_system_theme LABELS windows)
  vrn_gui_test(gui_pages_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_pages_test.cpp
    DEPS vrn_gui_harness vrn_gui_app vrn_i18n vrn_licenses vrn_strings LABELS windows)
  vrn_gui_test(gui_progress_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_progress_test.cpp
    DEPS vrn_gui_harness vrn_gui_app vrn_i18n Threads::Threads LABELS tsan windows)
  vrn_gui_test(gui_run_workers_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/gui_run_workers_test.cpp
    DEPS vrn_gui_app Threads::Threads LABELS tsan)
  # The Linux stand-in of the colour scheme (gsettings); Windows reads the registry.
  vrn_unit_test(system_theme_posix_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/system_theme_posix_test.cpp DEPS vrn_system_theme)
endif()

# The real binary under a private Xvfb. It needs python3-xlib, which only Debian's own Python
# sees; another python3 first on PATH is passed over for it.
if(NOT VRN_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_vrn_xlib_python "")
  foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import Xlib" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      set(_vrn_xlib_python ${candidate})
      break()
    endif()
  endforeach()
  if(NOT _vrn_xlib_python)
    message(FATAL_ERROR "No python3 with python3-xlib found; run scripts/install-deps.sh")
  endif()
endif()
if(NOT VRN_FUZZ AND WIN32)
  # The Windows program under Wine on a private Xvfb, in groups of cases that run side by
  # side, each with a Wine prefix and an Xvfb of its own.
  set(_vrn_wine_groups
    "install:test_quick_install_from_an_offline_package,test_customize_options_components_install,test_german_environment,test_browse_a_drive_and_a_folder_and_install_there"
    "looks:test_licence_dialog_darkens_the_window_and_escape_closes_it,test_theme_from_the_registry,test_scripts_are_drawn_like_pango"
    "server:test_quick_install_from_the_server_shows_the_bar_grow,test_closing_mid_run_leaves_the_earlier_installation"
    "modes:test_repair_and_uninstall_windows,test_started_without_a_console_shows_the_window_alone")
  add_dependencies(vrn_windows_tests varnel-installer release_builder smoke_launched add_root_cert)
  foreach(group IN LISTS _vrn_wine_groups)
    string(REPLACE ":" ";" parts "${group}")
    list(GET parts 0 name)
    list(GET parts 1 cases)
    string(REPLACE "," ";" cases "${cases}")
    list(TRANSFORM cases PREPEND "WineWindowTest.")
    add_test(NAME gui_wine_${name} COMMAND ${_vrn_xlib_python} ${CMAKE_CURRENT_LIST_DIR}/wine_xvfb_test.py
      $<TARGET_FILE:varnel-installer> $<TARGET_FILE:release_builder> $<TARGET_FILE:smoke_launched>
      ${CMAKE_SOURCE_DIR}/tests ${cases})
    set_tests_properties(gui_wine_${name} PROPERTIES LABELS "windows;e2e;gui" TIMEOUT 300)
  endforeach()
elseif(NOT VRN_FUZZ)
  # Groups of cases, each with an Xvfb of its own, so they run side by side.
  set(_vrn_xvfb_groups
    "install:test_quick_install_from_an_offline_package,test_customize_options_components_install,test_german_environment"
    "server:test_quick_install_from_the_server_shows_the_bar_grow,test_closing_mid_run_leaves_the_earlier_installation"
    "down:test_server_down_shows_the_red_page_message,test_no_display"
    "dialogs:test_licence_dialog_darkens_the_window_and_escape_closes_it,test_alt_d_darkens_the_page_and_the_record_says_dark"
    "repair:test_repair_and_uninstall_windows"
    "scripts:test_scripts_are_drawn_like_pango")
  foreach(group IN LISTS _vrn_xvfb_groups)
    string(REPLACE ":" ";" parts "${group}")
    list(GET parts 0 name)
    list(GET parts 1 cases)
    string(REPLACE "," ";" cases "${cases}")
    list(TRANSFORM cases PREPEND "WindowTest.")
    add_test(NAME gui_xvfb_${name} COMMAND ${_vrn_xlib_python} ${CMAKE_CURRENT_LIST_DIR}/xvfb_test.py
      $<TARGET_FILE:varnel-installer> $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests ${cases})
    set_tests_properties(gui_xvfb_${name} PROPERTIES LABELS "e2e;gui" TIMEOUT 300)
  endforeach()
  # What the window draws, pixel for pixel (Browse in every language, glyphs in every atlas and
  # window, the progress log's long lines), one CTest per case.
  foreach(case browse_first:test_browse_buttons_are_whole_first_half
               browse_second:test_browse_buttons_are_whole_second_half
               glyphs:test_labels_are_drawn_alike_in_every_atlas_and_window
               log:test_progress_log_scrolls_sideways_to_the_byte_count)
    string(REPLACE ":" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 method)
    add_test(NAME gui_xvfb_layout_${name} COMMAND ${_vrn_xlib_python}
      ${CMAKE_CURRENT_LIST_DIR}/layout_xvfb_test.py $<TARGET_FILE:varnel-installer>
      $<TARGET_FILE:release_builder> ${CMAKE_SOURCE_DIR}/tests LayoutWindowTest.${method})
    set_tests_properties(gui_xvfb_layout_${name} PROPERTIES LABELS "e2e;gui" TIMEOUT 300)
  endforeach()
endif()

# Benchmarks of the window (run by `make bench`).
vrn_bench(gui_progress_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/gui_progress_bench.cpp
  DEPS vrn_gui_harness vrn_gui_app)
vrn_bench(gui_startup_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/gui_startup_bench.cpp
  DEPS vrn_gui_app vrn_i18n vrn_platform_environment vrn_platform_folders vrn_strings)
if(TARGET gui_startup_bench)
  # Its own main(), not SDL's renamed one (SDL.h turns main into SDL_main on Windows).
  target_compile_definitions(gui_startup_bench PRIVATE SDL_MAIN_HANDLED)
endif()
if(TARGET gui_progress_bench)
  target_include_directories(gui_progress_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
