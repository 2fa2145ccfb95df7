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

#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"
#include "utilities/error/error.h"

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
};

struct BuiltChunk {
    std::string hash;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> compressed;
};

struct Release {
    manifest::ReleaseManifest manifest;  // signed
    std::vector<BuiltChunk> chunks;      // each hash once
};

// Reads the input folder (files in byte order of their relative paths), cuts every file into
// chunks of chunk_size bytes, compresses them and signs the manifest with `key`.
vrn::Result<Release> build_release(const BuildOptions& options, const signing::SigningKey& key);

// The manifest document as the release server and offline packages carry it: the signed bytes
// with the signature added as a last member, and a final line break.
std::string write_manifest_document(const manifest::ReleaseManifest& m);

// out/manifest.json and out/chunks/ab/cd/<hash>.br.
vrn::Status write_offline_package(const Release& release, const std::filesystem::path& out);
// out/releases/<platform>/latest.json, out/releases/public-key and
// out/releases/chunks/ab/cd/<hash>.
vrn::Status write_server_tree(const Release& release, const signing::PublicKey& key,
                              const std::filesystem::path& out);

// Reads a manifest file with the installer's reader and checks its signature under `key`,
// with the errors the installer gives.
vrn::Status verify_manifest_file(const std::filesystem::path& manifest_path,
                                 const signing::PublicKey& key);

}  // namespace vrn_tools::release_builder
