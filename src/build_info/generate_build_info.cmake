# Writes build_info_values.h with the version, the git commit (40 zeros without git) and the
# UTC time of generation. The file is rewritten only when the version or commit changed, so
# an unchanged tree does not relink.
# Inputs: OUT (header path), SOURCE_DIR, VERSION.
set(commit "0000000000000000000000000000000000000000")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse HEAD
    OUTPUT_VARIABLE git_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND git_commit MATCHES "^[0-9a-f]+$")
    string(LENGTH "${git_commit}" len)
    if(len EQUAL 40)
      set(commit "${git_commit}")
    endif()
  endif()
endif()

set(key "// version ${VERSION} commit ${commit}")
if(EXISTS ${OUT})
  file(STRINGS ${OUT} first LIMIT_COUNT 1)
  if(first STREQUAL key)
    return()
  endif()
endif()

execute_process(COMMAND date -u +%Y-%m-%dT%H:%M:%S.%NZ
  OUTPUT_VARIABLE build_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT build_date MATCHES "^[0-9]+-[0-9][0-9]-[0-9][0-9]T[0-9:]+\\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]Z$")
  string(TIMESTAMP micro "%Y-%m-%dT%H:%M:%S.%f" UTC)
  set(build_date "${micro}000Z")
endif()

file(WRITE ${OUT}.tmp "${key}
#pragma once
#include <string_view>
inline constexpr std::string_view kVrnBuildVersion = \"${VERSION}\";
inline constexpr std::string_view kVrnBuildCommit = \"${commit}\";
inline constexpr std::string_view kVrnBuildDate = \"${build_date}\";
")
file(RENAME ${OUT}.tmp ${OUT})
