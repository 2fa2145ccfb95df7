# Helpers shared by every module.cmake.

# vrn_library(<name> SOURCES <files...> [PUBLIC_DEPS <targets...>] [DEPS <targets...>])
# A static library whose public include root is src/, so headers are included as
# "error/error.h". PUBLIC_DEPS are what the module's public header needs (its
# callers get them too); DEPS are used by its sources only.
function(vrn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# vrn_platform_library(<name> [SOURCES <files...>] TWINS <stems...> [PUBLIC_DEPS <targets...>]
#                      [DEPS <targets...>] [POSIX_DEPS <targets...>] [WINDOWS_DEPS <targets...>])
# A platform module: for each stem, <stem>_posix.cpp, or <stem>_win.cpp when building for
# Windows, from the folder of the module.cmake that declares it; SOURCES are shared by both.
# POSIX_DEPS and WINDOWS_DEPS are what only one twin uses (system libraries among them). A
# missing twin is reported here; what needs it then fails to link.
function(vrn_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;TWINS;PUBLIC_DEPS;DEPS;POSIX_DEPS;WINDOWS_DEPS" ${ARGN})
  if(WIN32)
    set(suffix _win.cpp)
    list(APPEND A_DEPS ${A_WINDOWS_DEPS})
  else()
    set(suffix _posix.cpp)
    list(APPEND A_DEPS ${A_POSIX_DEPS})
  endif()
  set(sources ${A_SOURCES})
  foreach(stem IN LISTS A_TWINS)
    set(file ${CMAKE_CURRENT_LIST_DIR}/${stem}${suffix})
    if(EXISTS ${file})
      list(APPEND sources ${file})
    else()
      message(WARNING "${name}: no ${stem}${suffix} yet; programs that use it will not link")
    endif()
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_DEPS})
    return()
  endif()
  vrn_library(${name} SOURCES ${sources} PUBLIC_DEPS ${A_PUBLIC_DEPS} DEPS ${A_DEPS})
endfunction()

# vrn_test_executable(<name> <registered-var> SOURCES <files...> [DEPS <targets...>]
#                     [LABELS <labels...>])
# A GoogleTest program of the test set. Tests outside the Windows set are still defined for
# Windows (module files add to them), but neither built by default nor registered:
# <registered-var> tells the caller whether to register it with CTest.
function(vrn_test_executable name out)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  set(registered TRUE)
  if(WIN32 AND NOT "windows" IN_LIST A_LABELS)
    set(registered FALSE)
  endif()
  if(registered)
    add_executable(${name} ${A_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  endif()
  if(WIN32 AND registered)
    add_dependencies(vrn_windows_tests ${name})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(${out} ${registered} PARENT_SCOPE)
endfunction()

# vrn_unit_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>]
#               [RESOURCE_LOCK <name>] [LINUX_ONLY <gtest filter>])
# A GoogleTest executable registered with CTest; with RESOURCE_LOCK its cases never run at
# the same time as each other (they share something outside the process). CTest marks test runs through the
# environment variables that is_in_test() looks for. The label `windows` puts it into the
# Windows test set (run under Wine by `make windows-test`); the Windows build defines no other.
# LINUX_ONLY names the cases (a GoogleTest filter) that judge the Linux stand-ins' own answers:
# the Windows build does not register them.
function(vrn_unit_test name)
  cmake_parse_arguments(A "" "RESOURCE_LOCK;LINUX_ONLY" "SOURCES;DEPS;LABELS" ${ARGN})
  if(VRN_FUZZ)
    return()
  endif()
  set(lock "")
  if(A_RESOURCE_LOCK)
    set(lock "\n    RESOURCE_LOCK ${A_RESOURCE_LOCK}")
  endif()
  vrn_test_executable(${name} registered SOURCES ${A_SOURCES} DEPS ${A_DEPS} LABELS ${A_LABELS})
  if(NOT registered)
    return()
  endif()
  set(filter "")
  if(WIN32 AND A_LINUX_ONLY)
    set(filter TEST_FILTER "-${A_LINUX_ONLY}")
  endif()
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60 ${filter})
  # List-valued properties do not survive gtest_discover_tests' argument passing (each
  # element would become an argument of its own), so they are set by an include file that
  # CTest reads after the discovered tests.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT [==[VRN_TEST_THREADS=1;VRN_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp]==]\n"
    "    LABELS [==[unit;${A_LABELS}]==]${lock})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# vrn_fuzz_target(<name> SOURCES <files...> [DEPS <targets...>])
# A libFuzzer target, built only with -DVRN_FUZZ=ON (clang), as fuzz/fuzz_<name>. Seeds may
# live in tests/fuzz/corpus/<name>/.
function(vrn_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VRN_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${A_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# vrn_bench(<name> SOURCES <files...> [DEPS <targets...>])
# A benchmark program, run by `make bench` from build/bench/.
function(vrn_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(VRN_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_definitions(${name} PRIVATE
    VRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vrn_embed_blobs(<assembler source to write> <symbol> <file> [<symbol> <file>...])
# Places each file's bytes in the program's read-only data without a C array: an assembler
# source whose .incbin reads the file, with <symbol>_begin at the first byte and <symbol>_end
# just past the last (one zero byte follows). The section directives are those of the target's
# object format (ELF, or COFF for Windows). Add the source to a library's SOURCES.
function(vrn_embed_blobs out)
  if(WIN32)
    set(section ".section .rdata$vrn_blobs,\"dr\"")
  else()
    set(section ".section .rodata.vrn_blobs,\"a\",@progbits")
  endif()
  set(text "/* Generated by vrn_embed_blobs (cmake/vrn.cmake); do not edit. */\n${section}\n")
  set(files "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args symbol file)
    list(APPEND files ${file})
    string(APPEND text ".globl ${symbol}_begin\n.globl ${symbol}_end\n")
    if(NOT WIN32)
      string(APPEND text ".hidden ${symbol}_begin\n.hidden ${symbol}_end\n")
    endif()
    string(APPEND text ".balign 16\n${symbol}_begin:\n.incbin \"${file}\"\n${symbol}_end:\n.byte 0\n")
  endwhile()
  if(NOT WIN32)
    # No executable stack for the objects this source makes.
    string(APPEND text ".section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  # The assembler reads the files: a changed file must rebuild the object.
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()
