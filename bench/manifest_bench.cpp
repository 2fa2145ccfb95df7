// Reading a generated manifest of 20,000 files with 10 chunks each with the installer's reader,
// against two anchors in the same run: simdjson's On-Demand API reading the same text into the
// same records with the same hash and path checks (goal: ours at most 1.0x its time), and
// nlohmann-json parsing it into a DOM.
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"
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

// Fills a manifest through the installer's own types and serialises it, so the benchmark text
// follows the installer's member names and order. Nothing in it is random, so every run reads the
// same document.
std::string generate_manifest_text() {
    manifest::ReleaseManifest m;
    m.format_version = 1;
    m.varnel_version = *manifest::semver::parse("0.1.56");
    m.date = *vrn_utilities::time::parse_rfc3339("2025-03-01T10:20:30.123Z");
    // 86 characters and two padding signs have the length of 64 bytes in base64.
    m.signature = std::string(86, 'A') + "==";
    for (int f = 0; f < 20000; ++f) {
        manifest::FileEntry e;
        e.path = fmt::format("app/module-{}/lib/file-{}.dll", f % 97, f);
        e.checksum = hex64(f);
        // Ten chunks of 1 MiB, matching the chunk list below: chunk 3, for example, starts at 3 <<
        // 20 = 3,145,728.
        e.file_size = 10u << 20;
        e.feature_id = fmt::format("feature-{}", f % 40);
        e.feature_name = {{"en", fmt::format("Feature {}", f % 40)}, {"de", fmt::format("Funktion {}", f % 40)}};
        e.requires_ = {"core"};
        for (int c = 0; c < 10; ++c) {
            // Chunk seeds run from 1,000,000 to 1,199,999 and file seeds from 0 to 19,999, so the
            // two ranges never overlap and no hash occurs twice.
            e.chunks.push_back({hex64(f * 10 + c + 1000000), std::uint64_t(c) << 20, 1u << 20, 400000u + c});
        }
        m.files.push_back(std::move(e));
    }
    // The document form: the signed members with "signature" after "date".
    std::string json = vrn_installer::signing::ManifestForSigning(m).to_json();
    // The inserted text brings its own leading comma and the one found here stays in front of the
    // next member, so the JSON remains valid. The key must be present and not come first: without
    // a match, insert would throw.
    const std::size_t at = json.find(",\"revoked_key_ids\"");
    json.insert(at, ",\"signature\":\"" + *m.signature + "\"");
    return json;
}

// The same records as the installer's reader fills, through simdjson On-Demand: every key
// matched, a repeated one refused, unknown ones skipped, and the same checks of hashes, paths,
// the version, the date and the platform. Returns false for a document the installer refuses.
namespace od = simdjson::ondemand;

// Marks one key as seen and returns false if it was already marked. Callers give each known key
// its own bit, so one integer serves both to refuse repeats and, at the end, to test for required
// keys.
bool take(std::uint32_t& seen, std::uint32_t bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
}

// Appends to the list, so the caller passes an empty one. An item that is not a string throws
// simdjson_error, which read_with_simdjson catches.
bool read_strings(od::value v, std::vector<std::string>& out) {
    for (auto item : v.get_array()) out.emplace_back(std::string_view(item.get_string()));
    return true;
}

// Reads one chunk in a single forward pass, taking keys in whatever order they come. Values of
// unknown keys are left unread and the iteration steps over them.
bool read_chunk(od::object o, manifest::ChunkInfo& c) {
    std::uint32_t seen = 0;
    for (auto field : o) {
        const std::string_view key = field.unescaped_key();
        od::value v = field.value();
        if (key == "hash") {
            if (!take(seen, 1)) return false;
            c.hash = std::string_view(v.get_string());
        } else if (key == "offset") {
            if (!take(seen, 2)) return false;
            c.offset = v.get_uint64();
        } else if (key == "length") {
            if (!take(seen, 4)) return false;
            c.length = v.get_uint64();
        } else if (key == "compressed_size") {
            if (!take(seen, 8)) return false;
            // A null size counts as seen but leaves the field at its default, the same as a
            // missing key.
            if (!v.is_null()) c.compressed_size = v.get_uint64();
        }
    }
    // The mask 7 is 1 + 2 + 4: hash, offset and length are required, while compressed_size (8) may
    // be missing.
    return (seen & 7) == 7 && manifest::is_lower_hex_sha256(c.hash);
}

// Works like read_chunk for a file record, with the nested chunks handed to it. False means the
// whole manifest is refused, so a half-filled record never reaches the caller.
bool read_file(od::object o, manifest::FileEntry& f) {
    std::uint32_t seen = 0;
    for (auto field : o) {
        const std::string_view key = field.unescaped_key();
        od::value v = field.value();
        if (key == "path") {
            if (!take(seen, 1)) return false;
            f.path = std::string_view(v.get_string());
        } else if (key == "checksum") {
            if (!take(seen, 2)) return false;
            f.checksum = std::string_view(v.get_string());
        } else if (key == "file_size") {
            if (!take(seen, 4)) return false;
            f.file_size = v.get_uint64();
        } else if (key == "gzip_after_install") {
            if (!take(seen, 8)) return false;
            f.gzip_after_install = v.get_bool();
        } else if (key == "feature_id") {
            if (!take(seen, 16)) return false;
            f.feature_id = std::string_view(v.get_string());
        } else if (key == "feature_name") {
            if (!take(seen, 32)) return false;
            for (auto name : v.get_object()) {
                std::string code(std::string_view(name.unescaped_key()));
                // A language code that occurs twice is not refused, unlike a repeated member: the
                // later name replaces the earlier.
                f.feature_name.insert_or_assign(
                    std::move(code), std::string(std::string_view(name.value().get_string())));
            }
        } else if (key == "requires") {
            if (!take(seen, 64)) return false;
            read_strings(v, f.requires_);
        } else if (key == "required") {
            if (!take(seen, 128)) return false;
            f.required = v.get_bool();
        } else if (key == "unavailable") {
            if (!take(seen, 256)) return false;
            f.unavailable = v.get_bool();
        } else if (key == "chunks") {
            if (!take(seen, 512)) return false;
            for (auto item : v.get_array()) {
                // The new record is filled in place, which saves a move. The reference stays valid
                // because the vector does not grow during the call.
                if (!read_chunk(item.get_object(), f.chunks.emplace_back())) return false;
            }
        }
    }
    // 0x27f is 512 + 127: chunks and the seven keys from path to requires must be present. Only
    // required (128) and unavailable (256) may be missing.
    return (seen & 0x27f) == 0x27f && manifest::is_plain_relative_path(f.path);
}

// Reads the top level and passes each file to read_file. Any refusal, whether a false from a
// helper, a failed check or a simdjson exception, ends as nullopt. The parser is reused between
// calls to keep its buffers, so only one document may be open on it at a time.
std::optional<manifest::ReleaseManifest> read_with_simdjson(od::parser& parser,
                                                            const simdjson::padded_string& text) {
    manifest::ReleaseManifest m;
    std::uint32_t seen = 0;
    try {
        od::document doc = parser.iterate(text);
        for (auto field : doc.get_object()) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "format_version") {
                if (!take(seen, 1)) return std::nullopt;
                const std::uint64_t n = v.get_uint64();
                // Checked before the narrowing cast, which would otherwise turn 257 into 1.
                if (n > 255) return std::nullopt;
                m.format_version = static_cast<std::uint8_t>(n);
            } else if (key == "varnel_version") {
                if (!take(seen, 2)) return std::nullopt;
                auto version = manifest::semver::parse(std::string_view(v.get_string()));
                if (!version) return std::nullopt;
                m.varnel_version = *version;
            } else if (key == "platform") {
                if (!take(seen, 4)) return std::nullopt;
                auto platform = manifest::platform_from_name(std::string_view(v.get_string()));
                if (!platform) return std::nullopt;
                m.platform = *platform;
            } else if (key == "date") {
                if (!take(seen, 8)) return std::nullopt;
                auto date = vrn_utilities::time::parse_rfc3339(std::string_view(v.get_string()));
                if (!date) return std::nullopt;
                m.date = *date;
            } else if (key == "signature") {
                if (!take(seen, 16)) return std::nullopt;
                // A null signature is accepted and leaves the member unset.
                if (!v.is_null()) m.signature = std::string(std::string_view(v.get_string()));
            } else if (key == "revoked_key_ids") {
                if (!take(seen, 32)) return std::nullopt;
                read_strings(v, m.revoked_key_ids);
            } else if (key == "files") {
                if (!take(seen, 64)) return std::nullopt;
                for (auto item : v.get_array()) {
                    if (!read_file(item.get_object(), m.files.emplace_back())) return std::nullopt;
                }
            }
        }
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    }
    // 0x6f is 111 = 1 + 2 + 4 + 8 + 32 + 64: everything but the signature (16) is required.
    if ((seen & 0x6f) != 0x6f) return std::nullopt;
    return m;
}

}  // namespace

int main() {
    const std::string text = generate_manifest_text();
    // A view into text, which must stay alive and unchanged while the rounds run.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t files = 0;
    auto check = manifest::read_manifest_bytes(bytes);
    if (!check) {
        std::fprintf(stderr, "generated manifest does not read: %s\n", check.error().full_text().c_str());
        return 1;
    }
    // simdjson may read a little past the end of its input and so needs a padded copy. It is made
    // here, outside the timed code.
    const simdjson::padded_string padded(text);
    od::parser parser;
    const auto anchor = read_with_simdjson(parser, padded);
    // Comparing whole manifests shows that both readers do the same work on this input. It also
    // lets the timed code below dereference the results without testing them.
    if (!anchor || !(*anchor == *check)) {
        std::fprintf(stderr, "the simdjson reader does not give the installer's records\n");
        return 1;
    }
    // Alternating rounds, best of each: a burst of load on the shared machine then weighs on
    // all readers alike instead of on whichever ran during it.
    double ours = 1e100;
    double ours_text = 1e100;
    double simd = 1e100;
    double dom = 1e100;
    for (int round = 0; round < 15; ++round) {
        // The result is destroyed inside the timed call, here and for the other readers, so
        // freeing the records counts too. Adding the file count to a total used at the end keeps
        // the work from being optimised away.
        ours = std::min(
            ours, best_of(1, [&] { files += manifest::read_manifest_bytes(bytes)->files.size(); }));
        ours_text = std::min(ours_text, best_of(1, [&] {
                                 files += manifest::read_manifest_text(text)->files.size();
                             }));
        simd = std::min(
            simd, best_of(1, [&] { files += read_with_simdjson(parser, padded)->files.size(); }));
        // The DOM parse runs in rounds 0, 3, 6, 9 and 12 only, so its best comes from 5 runs
        // against 15 for the others.
        if (round % 3 == 0)
            dom = std::min(
                dom, best_of(1, [&] { files += nlohmann::json::parse(text)["files"].size(); }));
    }
    // The ratio is our time over theirs, so below 1 means the installer's reader is faster: 0.08 s
    // against 0.10 s prints 0.80x.
    std::printf(
        "manifest %.1f MB, 20000 files x 10 chunks, into the records with hash and path checks: "
        "ours (text) %.3f s vs simdjson On-Demand (%s kernel, the CPU baseline ours is built "
        "for) %.3f s: %.2fx its time (goal <= 1.00x)%s\n",
        text.size() / 1e6, ours_text, simdjson::builtin_implementation()->name().c_str(), simd,
        ours_text / simd, ours_text <= simd ? "" : "  ABOVE GOAL");
    std::printf(
        "manifest %.1f MB: ours (bytes, UTF-8 checked) %.3f s vs simdjson On-Demand %.3f s: "
        "%.2fx its time\n",
        text.size() / 1e6, ours, simd, ours / simd);
    std::printf(
        "manifest %.1f MB: ours (text) %.3f s vs nlohmann-json DOM parse %.3f s: %.2fx its "
        "time (goal <= 1.00x)%s\n",
        text.size() / 1e6, ours_text, dom, ours_text / dom, ours_text <= dom ? "" : "  ABOVE GOAL");
    // A missed goal shows only in the printed text; the exit status reports whether the files were
    // read.
    return files > 0 ? 0 : 1;
}
