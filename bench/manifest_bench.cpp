// Reading a generated manifest of 20,000 files with 10 chunks each with the installer's
// reader, against nlohmann-json parsing the same bytes into a DOM in the same run. Prints the
// times and the ratio nlohmann / ours (goal: at least 1).
#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "timing.h"

namespace {

namespace manifest = vrn_installer::manifest;

using vrn_bench::best_of;

std::string hex64(std::uint64_t seed) {
    std::string s;
    std::uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    while (s.size() < 64) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s += fmt::format("{:016x}", x);
    }
    return s.substr(0, 64);
}

std::string generate_manifest_text() {
    manifest::ReleaseManifest m;
    m.format_version = 1;
    m.varnel_version = *manifest::semver::parse("0.1.56");
    m.date = *vrn_utilities::time::parse_rfc3339("2025-03-01T10:20:30.123Z");
    m.signature = std::string(86, 'A') + "==";
    for (int f = 0; f < 20000; ++f) {
        manifest::FileEntry e;
        e.path = fmt::format("app/module-{}/lib/file-{}.dll", f % 97, f);
        e.checksum = hex64(f);
        e.file_size = 10u << 20;
        e.feature_id = fmt::format("feature-{}", f % 40);
        e.feature_name = {{"en", fmt::format("Feature {}", f % 40)}, {"de", fmt::format("Funktion {}", f % 40)}};
        e.requires_ = {"core"};
        for (int c = 0; c < 10; ++c) {
            e.chunks.push_back({hex64(f * 10 + c + 1000000), std::uint64_t(c) << 20, 1u << 20, 400000u + c});
        }
        m.files.push_back(std::move(e));
    }
    // The document form: the signed members with "signature" after "date".
    std::string json = vrn_installer::signing::ManifestForSigning(m).to_json();
    const std::size_t at = json.find(",\"revoked_key_ids\"");
    json.insert(at, ",\"signature\":\"" + *m.signature + "\"");
    return json;
}

}  // namespace

int main() {
    const std::string text = generate_manifest_text();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t files = 0;
    auto check = manifest::read_manifest_bytes(bytes);
    if (!check) {
        std::fprintf(stderr, "generated manifest does not read: %s\n", check.error().full_text().c_str());
        return 1;
    }
    const double ours = best_of(5, [&] { files += manifest::read_manifest_bytes(bytes)->files.size(); });
    const double ours_text = best_of(5, [&] { files += manifest::read_manifest_text(text)->files.size(); });
    const double dom = best_of(5, [&] { files += nlohmann::json::parse(text)["files"].size(); });
    const double ratio = dom / ours;
    std::printf("manifest %.1f MB, 20000 files x 10 chunks: ours (bytes) %.3f s, ours (text) %.3f s, "
                "nlohmann DOM %.3f s, ratio %.2fx (goal >= 1.00x)%s\n",
                text.size() / 1e6, ours, ours_text, dom, ratio, ratio >= 1.0 ? "" : "  BELOW GOAL");
    return files > 0 && ratio >= 1.0 ? 0 : 1;
}
