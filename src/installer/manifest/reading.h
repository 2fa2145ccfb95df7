// Value forms shared by the release and installation records when they are read from JSON:
// versions, timestamps, name maps and string lists.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/manifest/semver/semver.h"
#include "utilities/json/json.h"
#include "utilities/time/time.h"

namespace vrn_installer::manifest::reading {

// The end of a record's field switch: the reader hands out only indexes of the record's
// table, so any other is a broken invariant.
[[noreturn]] void no_such_field(const vrn_utilities::json::Record& record, std::size_t index);

// A string that parses as a semantic version; a text that does not is an error at the
// string's end naming the parser's complaint.
vrn::Status read_version(vrn_utilities::json::Reader& r, semver::Version& out);
// A string holding an RFC 3339 timestamp with "Z" or a numeric offset.
vrn::Status read_timestamp(vrn_utilities::json::Reader& r, vrn_utilities::time::Instant& out);
// An object of string values; a repeated key keeps the later value.
vrn::Status read_name_map(vrn_utilities::json::Reader& r, std::map<std::string, std::string>& out);
// An array of strings, in order with repeats.
vrn::Status read_string_list(vrn_utilities::json::Reader& r, std::vector<std::string>& out);
// An array of strings into a set: repeats collapse.
vrn::Status read_string_set(vrn_utilities::json::Reader& r, std::set<std::string>& out);

}  // namespace vrn_installer::manifest::reading
