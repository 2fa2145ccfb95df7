/*
 * Turns single JSON values into the types the manifest records hold. The version and timestamp
 * readers take the string's text, parse it, and give a parse failure the reader's position; `out`
 * is assigned only on success. The collection readers add each element to `out` as it is read, so
 * an error midway leaves the earlier elements there.
 */
#include "installer/manifest/reading.h"

namespace vrn_installer::manifest::reading {

namespace json = vrn_utilities::json;

void no_such_field(const json::Record& record, std::size_t index) {
    vrn::faultf("{} has no field {}", record.name, index);
}

vrn::Status read_version(json::Reader& r, semver::Version& out) {
    VRN_TRY(const std::string_view text, r.read_str("semver version"));
    auto v = semver::parse(text);
    if (!v) return vrn::fail(r.error_here(v.error().full_text()));
    out = std::move(*v);
    return vrn::ok();
}

vrn::Status read_timestamp(json::Reader& r, vrn_utilities::time::Instant& out) {
    VRN_TRY(const std::string_view text, r.read_str("a timestamp string"));
    auto t = vrn_utilities::time::parse_rfc3339(text);
    if (!t) return vrn::fail(r.error_here(t.error().full_text()));
    out = *t;
    return vrn::ok();
}

vrn::Status read_name_map(json::Reader& r, std::map<std::string, std::string>& out) {
    return r.read_map([&](std::string_view key, json::Reader& r) -> vrn::Status {
        // Copied before the value is read, so the name does not depend on the key's view once the
        // reader moves on.
        std::string k(key);
        std::string v;
        VRN_TRY_VOID(r.read_string(v));
        // {"en":"A","en":"B"} leaves "B"; a plain insert would keep "A".
        out.insert_or_assign(std::move(k), std::move(v));
        return vrn::ok();
    });
}

vrn::Status read_string_list(json::Reader& r, std::vector<std::string>& out) {
    return r.read_seq([&](json::Reader& r) -> vrn::Status {
        std::string v;
        VRN_TRY_VOID(r.read_string(v));
        out.push_back(std::move(v));
        return vrn::ok();
    });
}

vrn::Status read_string_set(json::Reader& r, std::set<std::string>& out) {
    return r.read_seq([&](json::Reader& r) -> vrn::Status {
        std::string v;
        VRN_TRY_VOID(r.read_string(v));
        out.insert(std::move(v));
        return vrn::ok();
    });
}

}  // namespace vrn_installer::manifest::reading
