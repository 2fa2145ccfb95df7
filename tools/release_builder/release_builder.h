// The release builder: turns a folder of files and a feature description into a signed
// release manifest with Brotli chunk files, laid out as an offline package (manifest.json +
// chunks/) or as a release server tree (releases/...). Used by tests and the demo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"

namespace vrn_tools {
namespace manifest = vrn_installer::manifest;
namespace signing = vrn_installer::signing;
}  // namespace vrn_tools

namespace vrn_tools::release_builder {

// One feature of the description file. Files belong to the first feature with a matching
// path prefix ("" matches every file).
struct FeatureSpec {
    std::string id;
    std::map<std::string, std::string> names;
    std::vector<std::string> requires_;
    bool required = false;
    bool unavailable = false;
    bool gzip_after_install = false;
    std::vector<std::string> path_prefixes;
};

// The description file, one directive a line ("#" starts a comment line):
//   feature <id> [required] [unavailable] [gzip]
//   name <language code> <display name...>
//   requires <feature id>
//   path <relative path prefix>
// Lines after a "feature" line describe that feature.
vrn::Result<std::vector<FeatureSpec>> parse_feature_description(std::string_view text);

struct BuildOptions {
    std::filesystem::path input_dir;
    std::vector<FeatureSpec> features;
    manifest::Version version;
    manifest::Platform platform = manifest::Platform::WindowsX64;
    manifest::Instant date{};
    std::uint8_t format_version = 1;
    std::vector<std::string> revoked_key_ids;
    std::uint64_t chunk_size = 1 << 20;
    int brotli_quality = 6;
    // Outputs, either, both or neither: an offline package (manifest.json + chunks/ab/cd/
    // <hash>.br) and a release server tree (releases/<platform>/latest.json,
    // releases/public-key, releases/chunks/ab/cd/<hash>).
    std::optional<std::filesystem::path> offline_dir;
    std::optional<std::filesystem::path> server_dir;
    // Threads that compress and write chunks; 0 means one per core. At most 15 chunks are in
    // flight at once whatever the number, which bounds the memory. The output is the same
    // for every number.
    unsigned threads = 0;
};

struct Release {
    manifest::ReleaseManifest manifest;  // signed
    std::size_t chunk_count = 0;         // distinct chunks
};

// Reads the input folder (files in byte order of their relative paths) one chunk of
// chunk_size bytes at a time and hashes the chunks; the worker threads read each distinct chunk
// once more from its file (a file that changed meanwhile fails the build), compress it and
// write it to the outputs as they go; then the manifest is signed with `key`. The manifest
// files (and the server's public-key answer) are written last, so an output with a manifest is
// complete. Memory stays within one chunk plus one Brotli encoder per chunk in flight (at
// most 15), whatever the size of the input and the number of threads.
vrn::Result<Release> build_release(const BuildOptions& options, const signing::SigningKey& key);

// The manifest document the builder writes; it lives with the signing code.
using signing::write_manifest_document;

}  // namespace vrn_tools::release_builder
