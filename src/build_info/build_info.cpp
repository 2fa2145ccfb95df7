#include "build_info/build_info.h"

#include <fmt/format.h>

#include "build_info_values.h"  // generated at build time

namespace vrn {
namespace {

std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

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

std::string to_pretty_json(const BuildInfo& info) {
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"name", &info.name},         {"version", &info.version},
        {"build_id", &info.build_id}, {"build_date", &info.build_date},
        {"commit", &info.commit},
    };
    std::string out = "{\n";
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        out += "  ";
        out += json_string(fields[i].first);
        out += ": ";
        out += json_string(*fields[i].second);
        out += i + 1 < std::size(fields) ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

}  // namespace vrn
