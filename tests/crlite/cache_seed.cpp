/*
 * Puts a CRLite cache on disk and builds the matching record-list JSON, so tests can start from a
 * filled cache or serve the same files from a source. Both functions take the same list of files
 * and compute size and SHA-256 from the bytes themselves, so the metadata agrees with the content.
 */
#include <fmt/format.h>

#include <fstream>

#include "crlite/crlite_test_support.h"

namespace vrn_test::crlite {

vrn_utilities::https::crlite::CRLiteCacheManifest seed_cache(
    const std::filesystem::path& cache_dir, const std::vector<SeedFile>& files,
    std::uint64_t last_updated_unix_seconds) {
    namespace c = vrn_utilities::https::crlite;
    std::filesystem::create_directories(cache_dir / "default");
    c::CRLiteCacheManifest m;
    m.source = c::CRLiteSource::vrn_mirror("https://mirror.invalid");
    m.channel = "default";
    m.last_updated_unix_seconds = last_updated_unix_seconds;
    for (const auto& f : files) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the manifest that names it is written.
        std::ofstream(cache_dir / "default" / f.filename, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()),
                   static_cast<std::streamsize>(f.bytes.size()));
        c::CRLiteArtifact a{"default/" + f.filename, sha256_hex(f.bytes), f.bytes.size(),
                            f.effective_timestamp, f.incremental};
        // Incremental files keep their input order in deltas. Of several full files, the last one
        // in the list becomes the current filter, though all are on disk.
        if (f.incremental)
            m.deltas.push_back(a);
        else
            m.current_filter = a;
    }
    std::ofstream(cache_dir / "manifest.json", std::ios::binary) << m.to_json();
    return m;
}

std::string collection_json_for(const std::vector<SeedFile>& files,
                                const std::string& location_prefix) {
    std::string out = "{\"data\": [";
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        if (i) out += ",";
        out += fmt::format(
            "{{\"id\": \"r{}\", \"details\": {{\"name\": \"{}\"}}, \"attachment\": "
            "{{\"hash\": \"{}\", \"size\": {}, \"filename\": \"{}\", \"location\": \"{}{}\"}}, "
            "\"incremental\": {}",
            i, f.filename, sha256_hex(f.bytes), f.bytes.size(), f.filename, location_prefix,
            f.filename, f.incremental ? "true" : "false");
        // Without a timestamp the key is left out altogether, not written as null or 0.
        if (f.effective_timestamp)
            out += fmt::format(", \"effectiveTimestamp\": {}", *f.effective_timestamp);
        out += "}";
    }
    out += "]}";
    return out;
}

}  // namespace vrn_test::crlite
