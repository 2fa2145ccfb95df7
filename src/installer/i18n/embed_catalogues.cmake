# Writes a C++ source with every given catalogue as an embedded file named after it
# ("de.ftl"), for the catalogue table of the i18n module.
# Inputs: FILES ("|"-separated list of .ftl paths, may be empty), OUT (source to write).
string(REPLACE "|" ";" FILES "${FILES}")
set(decls "")
set(entries "")
set(n 0)
foreach(f IN LISTS FILES)
  get_filename_component(name "${f}" NAME)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  # Every byte as a \xNN escape: an escape ends at the next backslash, so none can run on.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "(\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..\\\\x..)" "\\1\"\n\"" escaped "${escaped}")
  string(APPEND decls "constexpr char kFile${n}[] =\n\"${escaped}\";\n")
  string(APPEND entries "    {\"${name}\", {kFile${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
if(n EQUAL 0)
  # An array may not be empty; the count keeps the placeholder out of every lookup.
  set(entries "    {\"\", {}},\n")
endif()
file(WRITE ${OUT}.tmp "// Generated from resources/locales/*.ftl; do not edit.
#include \"utilities/embedded/embedded.h\"

namespace {
${decls}}  // namespace

extern const vrn_utilities::embedded::EmbeddedFile vrn_locale_catalogue_files[];
extern const unsigned long vrn_locale_catalogue_file_count;
const vrn_utilities::embedded::EmbeddedFile vrn_locale_catalogue_files[] = {
${entries}};
const unsigned long vrn_locale_catalogue_file_count = ${n};
")
file(RENAME ${OUT}.tmp ${OUT})
