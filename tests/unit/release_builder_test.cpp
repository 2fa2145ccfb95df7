#include "release_builder.h"

#include "installer/chunking/chunking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace rb = vrn_tools::release_builder;
namespace manifest = vrn_installer::manifest;
namespace signing = vrn_installer::signing;

class ReleaseBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("release-builder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "in" / "bin");
        write(dir_ / "in" / "bin" / "app.exe", std::string(25, 'x') + std::string(5, 'y'));
        write(dir_ / "in" / "readme.txt", std::string(10, 'x'));
        write(dir_ / "in" / "empty.txt", "");
        options_.input_dir = dir_ / "in";
        options_.features = *rb::parse_feature_description(
            "# features\nfeature core required\nname en Core\nname de Kern\npath bin/\n"
            "feature docs gzip\nname en Docs and more\nrequires core\npath \n");
        options_.version = *manifest::semver::parse("1.0.0");
        options_.date = *vrn_utilities::time::parse_rfc3339("2025-01-01T00:00:00Z");
        options_.chunk_size = 10;
        key_ = *signing::generate_signing_key();
    }
    void TearDown() override { fs::remove_all(dir_); }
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
    EXPECT_EQ(f[1].names.at("en"), "Docs and more");
    EXPECT_EQ(f[1].requires_, std::vector<std::string>{"core"});
    EXPECT_TRUE(f[1].gzip_after_install);
    EXPECT_EQ(f[1].path_prefixes, std::vector<std::string>{""});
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
    ASSERT_EQ(m.files.size(), 3u);
    EXPECT_EQ(m.files[0].path, "bin/app.exe");
    EXPECT_EQ(m.files[0].feature_id, "core");
    EXPECT_EQ(m.files[1].path, "empty.txt");
    EXPECT_TRUE(m.files[1].chunks.empty());
    EXPECT_EQ(m.files[2].feature_id, "docs");
    const auto& chunks = m.files[0].chunks;
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].hash, chunks[1].hash);  // "xxxxxxxxxx" twice
    EXPECT_EQ(chunks[2].offset, 20u);
    EXPECT_EQ(chunks[2].length, 10u);
    EXPECT_EQ(m.files[2].chunks[0].hash, chunks[0].hash);  // readme.txt is the same ten bytes
    EXPECT_EQ(release->chunks.size(), 2u);
    EXPECT_TRUE(*signing::verify_signature(m, signing::public_key_of(key_)));
}

TEST_F(ReleaseBuilder, OfflinePackageAndServerTreeReadBack) {
    auto release = *rb::build_release(options_, key_);
    ASSERT_TRUE(rb::write_offline_package(release, dir_ / "offline"));
    const auto pub = signing::public_key_of(key_);
    ASSERT_TRUE(rb::write_server_tree(release, pub, dir_ / "server"));

    EXPECT_TRUE(rb::verify_manifest_file(dir_ / "offline" / "manifest.json", pub));
    const auto& c = release.manifest.files[0].chunks[2];
    auto chunk = vrn_installer::chunking::read_chunk_from_directory_compressed(c.hash, dir_ / "offline" / "chunks",
                                                                               c.offset, c.length);
    ASSERT_TRUE(chunk) << chunk.error().full_text();
    EXPECT_EQ(std::string(chunk->data.begin(), chunk->data.end()), "xxxxxyyyyy");
    EXPECT_EQ(chunk->compressed_size, c.compressed_size);

    const fs::path releases = dir_ / "server" / "releases";
    EXPECT_EQ(read(releases / "windows-x64" / "latest.json"), read(dir_ / "offline" / "manifest.json"));
    EXPECT_EQ(read(releases / "chunks" / c.hash.substr(0, 2) / c.hash.substr(2, 2) / c.hash), "xxxxxyyyyy");
    auto answer = manifest::read_public_key_response(read(releases / "public-key"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->public_key, vrn_base64::encode(pub.bytes()));
    EXPECT_EQ(answer->key_id, signing::KeyId::from_public_key(pub).to_hex());
}

TEST_F(ReleaseBuilder, VerifyGivesTheInstallersErrors) {
    auto release = *rb::build_release(options_, key_);
    ASSERT_TRUE(rb::write_offline_package(release, dir_ / "offline"));
    const fs::path path = dir_ / "offline" / "manifest.json";
    const auto other = signing::public_key_of(*signing::generate_signing_key());
    auto wrong_key = rb::verify_manifest_file(path, other);
    ASSERT_FALSE(wrong_key);
    EXPECT_EQ(wrong_key.error().full_text(), "Release manifest signature verification failed");

    release.manifest.signature.reset();
    write(path, rb::write_manifest_document(release.manifest));
    auto unsigned_manifest = rb::verify_manifest_file(path, other);
    ASSERT_FALSE(unsigned_manifest);
    EXPECT_EQ(unsigned_manifest.error().chain(),
              (std::vector<std::string>{"Failed to verify release manifest signature", "Manifest has no signature"}));

    write(path, "\xef\xbb\xbf{}");
    auto bom = rb::verify_manifest_file(path, other);
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().chain(), (std::vector<std::string>{"Failed to parse offline manifest at " + path.string(),
                                                             "expected value at line 1 column 1"}));
}

TEST_F(ReleaseBuilder, SkipsWhatIsNotARegularFile) {
    fs::create_symlink(dir_ / "nowhere", dir_ / "in" / "dangling");
    fs::create_directories(dir_ / "in" / "empty-folder");
    auto release = rb::build_release(options_, key_);
    ASSERT_TRUE(release) << release.error().full_text();
    EXPECT_EQ(release->manifest.files.size(), 3u);
}

TEST_F(ReleaseBuilder, RefusesFilesNoFeatureTakes) {
    options_.features.pop_back();
    auto release = rb::build_release(options_, key_);
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().full_text(), "No feature of the description takes the file empty.txt");
}

}  // namespace
