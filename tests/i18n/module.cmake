# Our catalogue reader and formatter against the reference Fluent implementation (npm
# @fluent/bundle and @fluent/syntax, pinned by fluent_ref/package-lock.json), on nodejs. Test
# only; the packages are installed into the build folder by a setup test.
if(NOT VRN_FUZZ)
  add_executable(fluent_dump ${CMAKE_CURRENT_LIST_DIR}/fluent_dump.cpp)
  target_include_directories(fluent_dump PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fluent_dump PRIVATE vrn_i18n)

  set(_vrn_fluent_ref ${CMAKE_BINARY_DIR}/fluent_ref)
  foreach(f package.json package-lock.json check.mjs)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/fluent_ref/${f} ${_vrn_fluent_ref}/${f} COPYONLY)
  endforeach()
  find_program(VRN_NODE node)
  find_program(VRN_NPM npm)
  if(VRN_NODE AND VRN_NPM)
    add_test(NAME i18n_fluent_ref_install
      COMMAND ${VRN_NPM} ci --no-audit --no-fund --prefer-offline --loglevel=error
      WORKING_DIRECTORY ${_vrn_fluent_ref})
    add_test(NAME i18n_fluent_ref_check
      COMMAND ${VRN_NODE} ${_vrn_fluent_ref}/check.mjs $<TARGET_FILE:fluent_dump>
              ${CMAKE_SOURCE_DIR}/resources/locales
      WORKING_DIRECTORY ${_vrn_fluent_ref})
    set_tests_properties(i18n_fluent_ref_install PROPERTIES FIXTURES_SETUP fluent_ref
      LABELS "i18n" TIMEOUT 600)
    set_tests_properties(i18n_fluent_ref_check PROPERTIES FIXTURES_REQUIRED fluent_ref
      LABELS "i18n" TIMEOUT 300)
  else()
    # Never skipped silently: without node and npm the check fails and says why.
    add_test(NAME i18n_fluent_ref_check
      COMMAND sh -c "echo 'node and npm are missing: run scripts/install-deps.sh' >&2; exit 1")
    set_tests_properties(i18n_fluent_ref_check PROPERTIES LABELS "i18n")
  endif()
endif()
