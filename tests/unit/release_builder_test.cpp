/*
 * Tests the builder that turns an input folder and a feature description into a signed release. It
 * follows the data from files, through chunks stored once by their hash, to the two outputs: an
 * offline package with Brotli chunks and a server tree with raw chunks and the public key. The
 * fixture supplies a small input whose chunks can be worked out by hand. Later tests replace it
 * with larger data to show that the output depends neither on the number of threads nor on what a
 * worker compressed before.
 */
#include "release_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "installer/chunking/chunking.h"
#include "utilities/digest/digest.h"

namespace {

namespace fs = std::filesystem;
namespace rb = vrn_tools::release_builder;
namespace manifest = vrn_installer::manifest;
namespace signing = vrn_installer::signing;

// Prepares a fresh input folder, options and key for each test; tests change options_ before they
// build.
class ReleaseBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("release-builder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "in" / "bin");
        // With a chunk size of 10 these 30 bytes give ten x, ten x again, and five x followed by
        // five y, so one file holds both a repeated and a distinct chunk.
        write(dir_ / "in" / "bin" / "app.exe", std::string(25, 'x') + std::string(5, 'y'));
        // The same ten bytes as the first chunk of app.exe, for sharing across files.
        write(dir_ / "in" / "readme.txt", std::string(10, 'x'));
        write(dir_ / "in" / "empty.txt", "");
        options_.input_dir = dir_ / "in";
        // The empty prefix of docs matches every path, so it takes what lies outside bin/. A file
        // in bin/ matches both prefixes, and the tests expect it in core.
        options_.features = *rb::parse_feature_description(
            "# features\nfeature core required\nname en Core\nname de Kern\npath bin/\n"
            "feature docs gzip\nname en Docs and more\nrequires core\npath \n");
        options_.version = *manifest::semver::parse("1.0.0");
        options_.date = *vrn_utilities::time::parse_rfc3339("2025-01-01T00:00:00Z");
        options_.chunk_size = 10;
        // A new key for each test: signatures differ from run to run, so tests with this key
        // verify them instead of comparing their text.
        key_ = *signing::generate_signing_key();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The stream does not create folders, so the parent must exist already. Binary mode keeps the
    // sizes exact.
    static void write(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    rb::BuildOptions options_;
    signing::SigningKey key_;
};

TEST_F(ReleaseBuilder, ParsesFeatureDescriptions) {
    const auto& f = options_.features;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f[0].required);
    EXPECT_EQ(f[0].names, (std::map<std::string, std::string>{{"de", "Kern"}, {"en", "Core"}}));
    // The name is the rest of the line after the language, spaces included.
    EXPECT_EQ(f[1].names.at("en"), "Docs and more");
    EXPECT_EQ(f[1].requires_, std::vector<std::string>{"core"});
    EXPECT_TRUE(f[1].gzip_after_install);
    // A path directive with nothing after it is one empty prefix, not an absent one; that is what
    // makes the feature match everything.
    EXPECT_EQ(f[1].path_prefixes, std::vector<std::string>{""});
    // Errors name the line, counted from 1, except for an empty description, which has no line to
    // blame.
    const std::pair<std::string_view, std::string_view> bad[] = {
        {"", "The feature description defines no feature"},
        {"name en X\n", "line 1: name before the first feature"},
        {"feature a shiny\n", "line 1: unknown feature flag shiny"},
        {"feature a\nicon x\n", "line 2: unknown directive icon"},
    };
    for (const auto& [text, message] : bad) {
        auto r = rb::parse_feature_description(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().full_text(), message);
    }
}

TEST_F(ReleaseBuilder, CutsFilesIntoChunksAndStoresEachChunkOnce) {
    auto release = rb::build_release(options_, key_);
    ASSERT_TRUE(release) << release.error().full_text();
    const auto& m = release->manifest;
    // Files come in path order, so the indexes below are fixed: bin/app.exe, empty.txt,
    // readme.txt.
    ASSERT_EQ(m.files.size(), 3u);
    EXPECT_EQ(m.files[0].path, "bin/app.exe");
    EXPECT_EQ(m.files[0].feature_id, "core");
    EXPECT_EQ(m.files[1].path, "empty.txt");
    // An empty file has no chunks but is still listed, so that it can be created on installation.
    EXPECT_TRUE(m.files[1].chunks.empty());
    EXPECT_EQ(m.files[2].feature_id, "docs");
    const auto& chunks = m.files[0].chunks;
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].hash, chunks[1].hash);  // "xxxxxxxxxx" twice
    EXPECT_EQ(chunks[2].offset, 20u);
    EXPECT_EQ(chunks[2].length, 10u);
    EXPECT_EQ(m.files[2].chunks[0].hash, chunks[0].hash);  // readme.txt is the same ten bytes
    // Four references, three in app.exe and one in readme.txt, lead to two distinct chunks.
    EXPECT_EQ(release->chunk_count, 2u);
    EXPECT_TRUE(*signing::verify_signature(m, signing::public_key_of(key_)));
}

TEST_F(ReleaseBuilder, OfflinePackageAndServerTreeReadBack) {
    options_.offline_dir = dir_ / "offline";
    options_.server_dir = dir_ / "server";
    auto release = *rb::build_release(options_, key_);
    const auto pub = signing::public_key_of(key_);

    EXPECT_TRUE(signing::verify_manifest_file(dir_ / "offline" / "manifest.json", pub));
    EXPECT_EQ(*signing::read_offline_manifest(dir_ / "offline" / "manifest.json"),
              release.manifest);
    // The last chunk of app.exe is the one with mixed content, so a wrong offset or a mix-up with
    // the repeated chunk would show in the bytes.
    const auto& c = release.manifest.files[0].chunks[2];
    auto chunk = vrn_installer::chunking::read_chunk_from_directory_compressed(c.hash, dir_ / "offline" / "chunks",
                                                                               c.offset, c.length);
    ASSERT_TRUE(chunk) << chunk.error().full_text();
    EXPECT_EQ(std::string(chunk->data.begin(), chunk->data.end()), "xxxxxyyyyy");
    // The size recorded in the manifest must be that of the compressed file actually read.
    EXPECT_EQ(chunk->compressed_size, c.compressed_size);

    const fs::path releases = dir_ / "server" / "releases";
    // Both outputs carry the same manifest, byte for byte.
    EXPECT_EQ(read(releases / "windows-x64" / "latest.json"), read(dir_ / "offline" / "manifest.json"));
    // The server keeps chunks uncompressed, in two levels of folders named after the first four
    // hex digits of the hash: a hash starting abcd lies in ab/cd/.
    EXPECT_EQ(read(releases / "chunks" / c.hash.substr(0, 2) / c.hash.substr(2, 2) / c.hash), "xxxxxyyyyy");
    auto answer = signing::public_key_from_response_text(read(releases / "public-key"));
    ASSERT_TRUE(answer) << answer.error().full_text();
    EXPECT_EQ(*answer, pub);
}

// The files of a tree with the SHA-256 of each, one line a file in byte order of the paths.
std::string listing(const fs::path& root) {
    std::vector<std::string> lines;
    // The iterator's order is unspecified, hence the sort before joining. Folders are skipped, so
    // an empty folder leaves no trace in the listing.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        lines.push_back(e.path().lexically_relative(root).generic_string() + " " +
                        vrn_utilities::digest::sha256_hex(bytes.str()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The manifest text with what depends on the Brotli encoder's bytes masked: the compressed sizes
// and the signature over them.
std::string without_encoder_bytes(std::string text) {
    // The patterns expect compact JSON with no space after the colon. The masked text is no longer
    // valid JSON, which is fine because it is only hashed.
    text =
        std::regex_replace(text, std::regex("\"compressed_size\":[0-9]+"), "\"compressed_size\":_");
    return std::regex_replace(text, std::regex("\"signature\":\"[^\"]*\""), "\"signature\":_");
}

// The streaming, multi-threaded build writes the same for every thread count, and everything
// but the compressed bytes is what the builder wrote when it held the whole input in memory
// and compressed on one thread: the digests below are of that builder's trees for this input
// (compressed sizes and signature masked), whose chunks repeat within and across files and
// whose sizes fall on and beside chunk boundaries. Every chunk file decodes to the chunk it is
// named after.
TEST_F(ReleaseBuilder, OutputIsTheSameForEveryThreadCount) {
    fs::remove_all(dir_ / "in");
    fs::create_directories(dir_ / "in" / "bin");
    fs::create_directories(dir_ / "in" / "docs");
    std::string random;
    // A xorshift generator with a fixed start value yields the same bytes on each run, which the
    // fixed digests below rely on.
    for (std::uint64_t x = 88172645463325252ull; random.size() < 10000;) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        random += static_cast<char>(x & 0xff);
    }
    write(dir_ / "in" / "bin" / "app.exe", random);
    // The first 8192 bytes are two whole chunks shared with app.exe; the 16 bytes after them make
    // a short third one.
    write(dir_ / "in" / "bin" / "copy.exe", random.substr(0, 8192) + "tail of the copy");
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += "line " + std::to_string(i % 50) + " of the readme\n";
    write(dir_ / "in" / "docs" / "readme.txt", text);
    // Exactly three chunks of 4096 equal bytes, so a file that ends on a boundary must not gain an
    // empty chunk.
    write(dir_ / "in" / "docs" / "x.txt", std::string(12288, 'x'));
    write(dir_ / "in" / "empty.txt", "");
    options_.features = *rb::parse_feature_description(
        "feature core required\nname en Core\nname de Kern\npath bin/\n"
        "feature docs gzip\nname en Docs\nrequires core\npath \n");
    options_.version = *manifest::semver::parse("1.2.3-rc.1");
    options_.date = *vrn_utilities::time::parse_rfc3339("2025-01-01T00:00:00.25Z");
    options_.chunk_size = 4096;
    options_.revoked_key_ids = {"0011223344556677"};
    // A fixed key is needed here because the server tree contains the public key, and a random one
    // would change the tree's digest on each run.
    std::vector<std::uint8_t> seed(32);
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto key = *signing::signing_key_from_bytes(seed);

    std::string first_offline;
    std::string first_server;
    for (unsigned threads : {1u, 3u, 16u}) {
        const fs::path out = dir_ / ("out-" + std::to_string(threads));
        options_.threads = threads;
        options_.offline_dir = out / "offline";
        options_.server_dir = out / "server";
        auto release = rb::build_release(options_, key);
        ASSERT_TRUE(release) << release.error().full_text();
        // Distinct chunks: 3 from app.exe, 1 more from copy.exe, 5 from the readme of just over
        // 20000 bytes, and 1 from x.txt, whose three chunks are equal.
        EXPECT_EQ(release->chunk_count, 10u);
        const std::string offline = listing(out / "offline");
        const std::string server = listing(out / "server");
        // The run with one thread sets the standard for the others. These listings hash the
        // compressed files unmasked, so the encoder's bytes must also agree between thread counts.
        if (first_offline.empty()) {
            first_offline = offline;
            first_server = server;
        }
        EXPECT_EQ(offline, first_offline) << threads << " threads";
        EXPECT_EQ(server, first_server) << threads << " threads";

        const std::string document = read(out / "offline" / "manifest.json");
        EXPECT_EQ(read(out / "server" / "releases" / "windows-x64" / "latest.json"), document);
        EXPECT_EQ(vrn_utilities::digest::sha256_hex(without_encoder_bytes(document)),
                  "71362032170cc557678a1653e35397ce472ede3fbb669fc4a3a8495bc6a2aaac");
        // The manifest holds compressed sizes and a signature, so it is taken out before the
        // server tree is compared with a fixed digest. This must come after the listing and the
        // comparison above, which still need it.
        fs::remove(out / "server" / "releases" / "windows-x64" / "latest.json");
        EXPECT_EQ(vrn_utilities::digest::sha256_hex(listing(out / "server")),
                  "d422c98b5a5952d0df3240c0ad630d5d736604af7d8baec8dfc3bcec3fd285a7")
            << threads << " threads:\n"
            << listing(out / "server");

        std::size_t chunk_files = 0;
        for (const auto& e : fs::recursive_directory_iterator(out / "offline" / "chunks")) {
            if (!e.is_regular_file()) continue;
            ++chunk_files;
            const std::string name = e.path().filename().string();
            const std::string bytes = read(e.path());
            // No chunk may decode to more than the chunk size, so that size serves as the bound.
            auto decoded = vrn_installer::chunking::decode_brotli_bounded(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                options_.chunk_size);
            ASSERT_TRUE(decoded) << name << ": " << decoded.error().full_text();
            EXPECT_EQ(vrn_utilities::digest::sha256_hex(std::string_view(
                          reinterpret_cast<const char*>(decoded->data()), decoded->size())) +
                          ".br",
                      name);
        }
        EXPECT_EQ(chunk_files, 10u);
    }
}

// One worker's encoders hand their window and hash table on from chunk to chunk (and drop
// them when a smaller chunk needs smaller ones): each chunk file must have the bytes a fresh
// encoder gives, as when the chunk is built alone.
TEST_F(ReleaseBuilder, ChunkFilesDoNotDependOnTheChunksBefore) {
    constexpr std::size_t kMiB = 1 << 20;
    // Makes word-like text that compresses but differs for each seed; the loop may overshoot by
    // part of a word, and resize cuts it to the exact size.
    const auto text = [](std::uint64_t seed, std::size_t size) {
        std::string out;
        for (std::uint64_t x = seed * 2654435761u + 1; out.size() < size;) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            out += "word" + std::to_string(x % 977) + ((x >> 20) % 9 ? " " : "\n");
        }
        out.resize(size);
        return out;
    };
    // In path order: two whole chunks, a small one, a whole one.
    const std::vector<std::string> chunks = {text(1, kMiB), text(2, kMiB), text(3, 100000),
                                             text(4, kMiB)};
    fs::remove_all(dir_ / "in");
    fs::create_directories(dir_ / "in");
    // Two MiB in one file, which the builder must cut back into exactly these two chunks.
    write(dir_ / "in" / "a.bin", chunks[0] + chunks[1]);
    write(dir_ / "in" / "b.bin", chunks[2]);
    write(dir_ / "in" / "c.bin", chunks[3]);
    options_.features = *rb::parse_feature_description("feature core\nname en Core\npath \n");
    options_.chunk_size = kMiB;
    // With a single thread the same worker compresses all four chunks, so encoder state can pass
    // from one to the next.
    options_.threads = 1;
    options_.offline_dir = dir_ / "together";
    auto together = rb::build_release(options_, key_);
    ASSERT_TRUE(together) << together.error().full_text();
    // A count of four confirms that no two generated chunks are equal, so each has a file of its
    // own to compare.
    ASSERT_EQ(together->chunk_count, chunks.size());

    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const fs::path alone = dir_ / ("alone-" + std::to_string(i));
        fs::create_directories(alone / "in");
        write(alone / "in" / "chunk.bin", chunks[i]);
        options_.input_dir = alone / "in";
        options_.offline_dir = alone / "out";
        // This release has one chunk, so nothing was compressed before it. The other options stay
        // as they were, chunk size included.
        ASSERT_TRUE(rb::build_release(options_, key_));
        const std::string hash = vrn_utilities::digest::sha256_hex(chunks[i]);
        const fs::path name =
            fs::path("chunks") / hash.substr(0, 2) / hash.substr(2, 2) / (hash + ".br");
        EXPECT_EQ(read(dir_ / "together" / name), read(alone / "out" / name)) << "chunk " << i;
    }
}

TEST_F(ReleaseBuilder, SkipsWhatIsNotARegularFile) {
    // The link's target does not exist, so the builder must pass over it instead of failing to
    // open it.
    fs::create_symlink(dir_ / "nowhere", dir_ / "in" / "dangling");
    fs::create_directories(dir_ / "in" / "empty-folder");
    auto release = rb::build_release(options_, key_);
    ASSERT_TRUE(release) << release.error().full_text();
    // The three files of the fixture, with nothing added for the link or the empty folder.
    EXPECT_EQ(release->manifest.files.size(), 3u);
}

TEST_F(ReleaseBuilder, RefusesFilesNoFeatureTakes) {
    // Removes docs and with it the empty prefix. Both empty.txt and readme.txt are now without a
    // feature, and the error names the first in path order.
    options_.features.pop_back();
    auto release = rb::build_release(options_, key_);
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().full_text(), "No feature of the description takes the file empty.txt");
}

}  // namespace
