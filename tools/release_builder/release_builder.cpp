#include "release_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "installer/chunking/chunking.h"
#include "utilities/json/json.h"

namespace vrn_tools::release_builder {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string rest_after_words(std::string_view line, std::size_t skip) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < skip; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string_view::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) return {};
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
    return std::string(rest);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file; errors carry the operating-system error as their cause.
vrn::Result<std::vector<std::uint8_t>> read_file(const fs::path& p) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(p.c_str(), "rb"));
    if (!f) return vrn::fail(vrn::os_error(errno).context("Failed to open {}", p.string()));
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    while (true) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        data.insert(data.end(), buf, buf + n);
        if (n < sizeof buf) {
            if (std::ferror(f.get()))
                return vrn::fail(vrn::os_error(errno).context("Failed to read {}", p.string()));
            if (std::feof(f.get())) break;
        }
    }
    return data;
}

vrn::Status write_file(const fs::path& p, std::string_view data) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec)
        return vrn::failf("Failed to create directory {}: {}", p.parent_path().string(),
                          ec.message());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) return vrn::failf("Failed to write {}", p.string());
    return vrn::ok();
}

vrn::Status write_file(const fs::path& p, const std::vector<std::uint8_t>& data) {
    return write_file(p, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

fs::path sharded(const fs::path& root, const std::string& hash, std::string_view suffix) {
    return root / hash.substr(0, 2) / hash.substr(2, 2) / (hash + std::string(suffix));
}

vrn::Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> data, int quality) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = 16;  // the bound is 0 only for sizes too large to encode at all
    std::vector<std::uint8_t> out(size);
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               data.data(), &size, out.data())) {
        return vrn::fail("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

const FeatureSpec* feature_for(const std::vector<FeatureSpec>& features, std::string_view path) {
    for (const auto& f : features) {
        for (const auto& prefix : f.path_prefixes) {
            if (path.starts_with(prefix)) return &f;
        }
    }
    return nullptr;
}

}  // namespace

vrn::Result<std::vector<FeatureSpec>> parse_feature_description(std::string_view text) {
    std::vector<FeatureSpec> features;
    std::size_t line_no = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        const auto words = split_words(line);
        if (words.empty() || words[0].starts_with('#')) continue;
        const std::string& directive = words[0];
        if (directive == "feature") {
            if (words.size() < 2) return vrn::failf("line {}: feature needs an id", line_no);
            FeatureSpec f;
            f.id = words[1];
            for (std::size_t i = 2; i < words.size(); ++i) {
                if (words[i] == "required")
                    f.required = true;
                else if (words[i] == "unavailable")
                    f.unavailable = true;
                else if (words[i] == "gzip")
                    f.gzip_after_install = true;
                else
                    return vrn::failf("line {}: unknown feature flag {}", line_no, words[i]);
            }
            features.push_back(std::move(f));
            continue;
        }
        if (features.empty())
            return vrn::failf("line {}: {} before the first feature", line_no, directive);
        FeatureSpec& f = features.back();
        if (directive == "name") {
            if (words.size() < 3)
                return vrn::failf("line {}: name needs a language code and a text", line_no);
            f.names[words[1]] = rest_after_words(line, 2);
        } else if (directive == "requires") {
            if (words.size() != 2)
                return vrn::failf("line {}: requires needs one feature id", line_no);
            f.requires_.push_back(words[1]);
        } else if (directive == "path") {
            f.path_prefixes.push_back(words.size() >= 2 ? rest_after_words(line, 1)
                                                        : std::string());
        } else {
            return vrn::failf("line {}: unknown directive {}", line_no, directive);
        }
    }
    if (features.empty()) return vrn::fail("The feature description defines no feature");
    return features;
}

vrn::Result<Release> build_release(const BuildOptions& options, const signing::SigningKey& key) {
    if (options.chunk_size == 0) return vrn::fail("Chunk size must be at least 1 byte");
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(options.input_dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code status_error;  // a dangling link is simply not a file of the release
        if (it->is_regular_file(status_error))
            paths.push_back(it->path().lexically_relative(options.input_dir).generic_string());
    }
    if (ec) return vrn::failf("Failed to list {}: {}", options.input_dir.string(), ec.message());
    std::sort(paths.begin(), paths.end());

    Release release;
    manifest::ReleaseManifest& m = release.manifest;
    m.format_version = options.format_version;
    m.varnel_version = options.version;
    m.platform = options.platform;
    m.date = options.date;
    m.revoked_key_ids = options.revoked_key_ids;
    std::unordered_map<std::string, std::size_t> stored;  // hash -> index in release.chunks

    for (const auto& rel : paths) {
        const FeatureSpec* feature = feature_for(options.features, rel);
        if (!feature) return vrn::failf("No feature of the description takes the file {}", rel);
        VRN_TRY(auto data, read_file(options.input_dir / rel));
        manifest::FileEntry entry;
        entry.path = rel;
        entry.checksum = vrn_installer::chunking::compute_sha256_hex(data);
        entry.file_size = data.size();
        entry.gzip_after_install = feature->gzip_after_install;
        entry.feature_id = feature->id;
        entry.feature_name = feature->names;
        entry.requires_ = feature->requires_;
        entry.required = feature->required;
        entry.unavailable = feature->unavailable;
        for (std::uint64_t off = 0; off < data.size(); off += options.chunk_size) {
            const std::size_t len = static_cast<std::size_t>(
                std::min<std::uint64_t>(options.chunk_size, data.size() - off));
            const std::span<const std::uint8_t> piece(data.data() + off, len);
            const std::string hash = vrn_installer::chunking::compute_sha256_hex(piece);
            auto found = stored.find(hash);
            if (found == stored.end()) {
                VRN_TRY(auto compressed, compress(piece, options.brotli_quality));
                found = stored.emplace(hash, release.chunks.size()).first;
                release.chunks.push_back(
                    BuiltChunk{hash, {piece.begin(), piece.end()}, std::move(compressed)});
            }
            entry.chunks.push_back(manifest::ChunkInfo{
                hash, off, len, release.chunks[found->second].compressed.size()});
        }
        m.files.push_back(std::move(entry));
    }
    signing::sign_manifest(m, key);
    return release;
}

// The signed bytes with the signature as one more member (members may come in any order).
std::string write_manifest_document(const manifest::ReleaseManifest& m) {
    std::string out = signing::ManifestForSigning(m).to_json();
    if (m.signature) {
        out.pop_back();  // the closing brace
        out += ",\"signature\":";
        vrn_utilities::json::write_string(out, *m.signature);
        out += '}';
    }
    out += '\n';
    return out;
}

vrn::Status write_offline_package(const Release& release, const fs::path& out) {
    VRN_TRY_VOID(write_file(out / "manifest.json", write_manifest_document(release.manifest)));
    for (const auto& c : release.chunks) {
        VRN_TRY_VOID(write_file(sharded(out / "chunks", c.hash, ".br"), c.compressed));
    }
    return vrn::ok();
}

vrn::Status write_server_tree(const Release& release, const signing::PublicKey& key,
                              const fs::path& out) {
    const fs::path releases = out / "releases";
    VRN_TRY_VOID(write_file(
        releases / std::string(manifest::platform_name(release.manifest.platform)) / "latest.json",
        write_manifest_document(release.manifest)));
    std::string answer = "{\"public_key\":";
    vrn_utilities::json::write_string(answer, vrn_base64::encode(key.bytes()));
    answer += ",\"key_id\":";
    vrn_utilities::json::write_string(answer, signing::KeyId::from_public_key(key).to_hex());
    answer += "}\n";
    VRN_TRY_VOID(write_file(releases / "public-key", answer));
    for (const auto& c : release.chunks) {
        VRN_TRY_VOID(write_file(sharded(releases / "chunks", c.hash, ""), c.data));
    }
    return vrn::ok();
}

vrn::Status verify_manifest_file(const fs::path& manifest_path, const signing::PublicKey& key) {
    auto bytes = read_file(manifest_path);
    if (!bytes) {
        return vrn::fail(
            std::move(bytes.error())
                .context("Failed to read offline manifest at {}", manifest_path.string()));
    }
    auto m = manifest::read_manifest_bytes(*bytes);
    if (!m) {
        return vrn::fail(std::move(m.error()).context("Failed to parse offline manifest at {}",
                                                      manifest_path.string()));
    }
    auto verified = signing::verify_signature(*m, key);
    if (!verified) {
        return vrn::fail(
            std::move(verified.error()).context("Failed to verify release manifest signature"));
    }
    if (!*verified) return vrn::fail("Release manifest signature verification failed");
    return vrn::ok();
}

}  // namespace vrn_tools::release_builder
