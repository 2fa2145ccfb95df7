// The identity of the running build (name, version, commit, build time), fixed when the
// program is built, and its pretty JSON form printed by --version-json.
#pragma once

#include <string>
#include <string_view>

namespace vrn {

struct BuildInfo {
    std::string name;        // "varnel"
    std::string version;     // "0.1.0"
    std::string build_id;    // the same as commit
    std::string build_date;  // UTC, RFC 3339 with nine fraction digits
    std::string commit;      // 40 lower-case hexadecimal digits; zeros when the build had no git
};

BuildInfo build_info();

// The release version, three dot-separated numbers.
std::string_view build_version();
// The source revision, 40 lower-case hexadecimal digits.
std::string_view build_commit();

// The object with the keys name, version, build_id, build_date, commit in this order, one a
// line indented by two spaces, braces on their own lines; no final line feed.
std::string to_pretty_json(const BuildInfo& info);

}  // namespace vrn
