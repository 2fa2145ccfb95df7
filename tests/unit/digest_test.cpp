/*
 * Checks SHA-256 over strings, piecewise updates, a reader callback and a file, comparing each
 * form with a known digest or with the one-shot result for the same data. Errors from a reader or
 * a missing file must reach the caller.
 */
#include "utilities/digest/digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace digest = vrn_utilities::digest;

constexpr std::string_view kEmpty =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view kAbc =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(DigestTest, KnownValuesInEveryForm) {
    EXPECT_EQ(digest::sha256_hex(""), kEmpty);
    EXPECT_EQ(digest::sha256_hex("abc"), kAbc);
    digest::Sha256 h;
    h.update("a");
    h.update("");
    h.update("bc");
    EXPECT_EQ(h.finish_hex(), kAbc);
    // The object starts over after finish.
    EXPECT_EQ(h.finish_hex(), kEmpty);
}

TEST(DigestTest, ReaderAndFileGiveTheSameDigestAcrossBufferBoundaries) {
    std::string data(200000, '\0');
    // The pattern repeats every 251 bytes, a prime, so blocks of a power-of-two size do not line
    // up with it and a repeated or skipped block would change the digest.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7919 % 251);
    const std::string expected = digest::sha256_hex(data);

    std::size_t pos = 0;
    auto r = digest::sha256_hex_of_reader([&](char* buf, std::size_t size) -> vrn::Result<std::size_t> {
        // Short reads of at most 777 bytes must not be taken for the end; a count of 0 ends the
        // data.
        const std::size_t n = std::min<std::size_t>({size, 777, data.size() - pos});
        std::copy_n(data.data() + pos, n, buf);
        pos += n;
        return n;
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, expected);

    const char* base = std::getenv("VRN_TEST_TMPDIR");
    const fs::path p = fs::path(base ? base : ::testing::TempDir()) / "digest-test-file";
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // hashing.
    std::ofstream(p, std::ios::binary) << data;
    EXPECT_EQ(*digest::sha256_hex_of_file(p), expected);
    fs::remove(p);
    EXPECT_EQ(digest::sha256_hex_of_file(p).error().kind(), vrn::ErrorKind::NotFound);
}

TEST(DigestTest, ReaderErrorPassesThrough) {
    auto r = digest::sha256_hex_of_reader(
        [](char*, std::size_t) -> vrn::Result<std::size_t> { return vrn::fail("disk gone"); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "disk gone");
}

}  // namespace
