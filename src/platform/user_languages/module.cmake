# The languages the user reads: the system's display languages on Windows, the locale
# variables of the environment on Linux.
vrn_platform_library(vrn_platform_user_languages TWINS user_languages
  WINDOWS_DEPS vrn_platform_win32)
if(WIN32)
  # Wine takes the user's languages from its own process's locale variables: LC_ALL names
  # German while LANG names English, so only an answer of the system gives German.
  add_executable(platform_user_languages_test
    ${CMAKE_SOURCE_DIR}/tests/windows/user_languages_test.cpp)
  target_include_directories(platform_user_languages_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(platform_user_languages_test PRIVATE vrn_platform_user_languages
    vrn_i18n GTest::gtest GTest::gtest_main)
  add_dependencies(vrn_windows_tests platform_user_languages_test)
  add_test(NAME platform_user_languages_test
    COMMAND platform_user_languages_test --gtest_filter=*)
  set_tests_properties(platform_user_languages_test PROPERTIES LABELS "unit;windows"
    ENVIRONMENT "LANG=en_US.UTF-8;LC_ALL=de_DE.UTF-8;LC_MESSAGES=en_US.UTF-8")
endif()
