/*
 * Copies the constants of the generated header into a BuildInfo and writes such a struct as JSON.
 */
#include "build_info/build_info.h"

#include "build_info_values.h"  // generated at build time
#include "utilities/json/json.h"

namespace vrn {

// build_id and commit are filled from the same constant, so they cannot differ here.
BuildInfo build_info() {
    return BuildInfo{
        .name = "varnel",
        .version = std::string(kVrnBuildVersion),
        .build_id = std::string(kVrnBuildCommit),
        .build_date = std::string(kVrnBuildDate),
        .commit = std::string(kVrnBuildCommit),
    };
}

std::string_view build_version() { return kVrnBuildVersion; }
std::string_view build_commit() { return kVrnBuildCommit; }

// Keys appear in the order of these calls, so reordering them changes the printed text.
std::string to_pretty_json(const BuildInfo& info) {
    vrn_utilities::json::Writer w(vrn_utilities::json::Writer::Style::Pretty);
    w.begin_object();
    w.key("name").string(info.name);
    w.key("version").string(info.version);
    w.key("build_id").string(info.build_id);
    w.key("build_date").string(info.build_date);
    w.key("commit").string(info.commit);
    w.end_object();
    return w.take();
}

}  // namespace vrn
