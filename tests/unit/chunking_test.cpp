/*
 * Checks the hashing, store lookup and size-bounded Brotli decoding of chunks against real files.
 * The fixture makes a fresh folder for each test body and deletes it afterwards; tests pack bytes
 * themselves, place them under a hash-derived name and read them back. The reader is given the
 * hash, the store folder, an offset to hand back and an upper bound on the decoded size. Failures
 * are compared by message, often by the whole chain of causes. One test calls the decoder directly
 * on a stream in memory and needs no folder.
 */
#include "installer/chunking/chunking.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

namespace chunking = vrn_installer::chunking;
namespace fs = std::filesystem;

// Allocates the worst-case size first, since the one-shot encoder needs its whole output buffer up
// front. A failed compression is reported as a test failure, but the function still returns.
std::string brotli(std::string_view data, int quality = BROTLI_DEFAULT_QUALITY) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    // The encoder has replaced size, on entry the room available, by the bytes it wrote. Without
    // this cut the result would end in leftover zero bytes.
    out.resize(size);
    return out;
}

// The parents come first because a file stream does not create folders. The stream is a temporary
// that closes at the end of its statement, so the content is on file before the caller reads it;
// an existing file is truncated.
void write_file(const fs::path& p, std::string_view content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

class ChunkingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        // The folder carries the test's name, so tests running in parallel processes do not share
        // one. VRN_TEST_TMPDIR takes precedence over the temporary folder of GoogleTest.
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("chunking-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left; a stale store file would otherwise be
        // found by the lookup tests.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// SHA-256 of zero bytes, as the first digest case below shows. It also serves as a well-formed
// digest for a file that does not exist.
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST_F(ChunkingTest, DigestsOfBytesAndFiles) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"", kEmptyDigest},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& [data, digest] : cases) {
        EXPECT_EQ(chunking::compute_sha256_hex(data), digest);
        write_file(dir_ / "f", data);
        EXPECT_EQ(*chunking::compute_file_sha256_hex(dir_ / "f"), digest);
    }
}

TEST_F(ChunkingTest, FileDigestAcrossBufferBoundaries) {
    // The sizes lie one below, at and one above 65536, and 200000 = 3 * 65536 + 3392 covers
    // several full blocks and a remainder.
    for (std::size_t size : {65535u, 65536u, 65537u, 200000u}) {
        std::string data(size, '\0');
        // The bytes run 3, 10, 17 and so on, wrapping at 256. A byte lost or read twice at a block
        // boundary changes the digest.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + 3);
        write_file(dir_ / "f", data);
        EXPECT_EQ(*chunking::compute_file_sha256_hex(dir_ / "f"), chunking::compute_sha256_hex(data)) << size;
    }
}

TEST_F(ChunkingTest, FileDigestErrors) {
    auto missing = chunking::compute_file_sha256_hex(dir_ / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().own_message(), "Failed to open file for hashing: " + (dir_ / "missing").string());
    EXPECT_EQ(missing.error().kind(), vrn::ErrorKind::NotFound);
    // Opening a folder for reading succeeds on Linux and only the read fails, hence a different
    // message from the missing file's.
    auto folder = chunking::compute_file_sha256_hex(dir_);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().own_message(), "Failed to read file for hashing: " + dir_.string());
}

TEST_F(ChunkingTest, VerifyFile) {
    write_file(dir_ / "f", "abc");
    EXPECT_TRUE(chunking::verify_file(dir_ / "f", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The digest is compared as text with a lower-case one, so the same value in capitals does not
    // match.
    EXPECT_FALSE(chunking::verify_file(dir_ / "f", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    // A file that cannot be hashed gives plain false; the caller cannot tell it from a mismatch.
    EXPECT_FALSE(chunking::verify_file(dir_ / "missing", kEmptyDigest));
}

TEST_F(ChunkingTest, StorePrefersShardedThenFlat) {
    const std::string data = "chunk bytes";
    const std::string hash = chunking::compute_sha256_hex(data);
    // The shard folders are the first two pairs of hash characters, while the file keeps the full
    // hash: abcd... is stored as ab/cd/abcd....br.
    const fs::path sharded = dir_ / hash.substr(0, 2) / hash.substr(2, 2) / (hash + ".br");
    const fs::path flat = dir_ / (hash + ".br");

    // Neither: the error names the sharded path.
    auto none = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, 100);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().own_message(), "Failed to read compressed chunk from: " + sharded.string());

    // With only the flat file present, the lookup must fall back to it after missing the sharded
    // one.
    write_file(flat, brotli(data));
    auto from_flat = chunking::read_chunk_from_directory_compressed(hash, dir_, 7, 100);
    ASSERT_TRUE(from_flat) << from_flat.error().full_text();
    EXPECT_EQ(std::string(from_flat->data.begin(), from_flat->data.end()), data);

    // A broken flat file shows that the sharded one is read when both exist.
    write_file(flat, "not brotli");
    write_file(sharded, brotli(data));
    auto both = chunking::read_chunk_from_directory_compressed(hash, dir_, 7, 100);
    ASSERT_TRUE(both) << both.error().full_text();
    EXPECT_EQ(both->hash, hash);
    // The offset passed in comes back unchanged. The length counts decoded bytes, whereas
    // compressed_size is the size of the store file.
    EXPECT_EQ(both->offset, 7u);
    EXPECT_EQ(both->length, data.size());
    EXPECT_EQ(both->compressed_size, fs::file_size(sharded));
}

// Sharding cuts the hash after two and after four bytes. "abc" is too short for that, and in the
// second name the cut after two bytes would split é (a, C3 | A9, b). That literal is broken before
// "bcd" because b, c and d are hex digits and would join the \xa9 escape.
TEST_F(ChunkingTest, ShortAndOddHashesUseOnlyTheFlatName) {
    EXPECT_EQ(chunking::chunk_store_path("abc", dir_), dir_ / "abc.br");
    // "é" is two bytes: the first four bytes do not end on a character boundary.
    EXPECT_EQ(chunking::chunk_store_path("a\xc3\xa9" "bcd", dir_), dir_ / "a\xc3\xa9" "bcd.br");
    auto r = chunking::read_chunk_from_directory_compressed("abc", dir_, 0, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to read compressed chunk from: " + (dir_ / "abc.br").string());
}

TEST_F(ChunkingTest, DecodeFailures) {
    const std::string data(5000, 'x');
    const std::string hash = chunking::compute_sha256_hex(data);
    const fs::path file = dir_ / (hash + ".br");
    const std::string good = brotli(data);
    struct Case {
        std::string content;
        std::uint64_t bound;
        std::string cause;
    };
    // Covers an empty file, a stream missing its last byte, bytes that are no Brotli stream, and a
    // valid stream whose 5000 bytes exceed the bound by one or entirely.
    const Case cases[] = {
        {"", 5000, "Unexpected end of Brotli stream"},
        {good.substr(0, good.size() - 1), 5000, "Unexpected end of Brotli stream"},
        {"\xff\xff\xff\xff garbage", 5000, "Invalid Data"},
        {good, 4999, "Chunk decodes to more than its expected 4999 bytes"},
        {good, 0, "Chunk decodes to more than its expected 0 bytes"},
    };
    for (const auto& c : cases) {
        write_file(file, c.content);
        auto r = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, c.bound);
        ASSERT_FALSE(r) << c.cause;
        // The chain runs from the outside in: first the reader's message with the file path, then
        // the decoder's cause.
        EXPECT_EQ(r.error().chain(),
                  (std::vector<std::string>{"Failed to decompress chunk: " + file.string(), c.cause}));
    }
    // The bound is an upper limit and not an expected size: exactly 5000 passes, and so does
    // 1048576, with the length still 5000.
    write_file(file, good);
    EXPECT_TRUE(chunking::read_chunk_from_directory_compressed(hash, dir_, 0, 5000));
    auto shorter = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, 1u << 20);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->length, 5000u);
}

// A store file larger than one read of the file goes through the decoder in several pieces.
TEST_F(ChunkingTest, StreamsLargeStoreFilesThroughTheDecoder) {
    std::string data(300000, '\0');
    // A fixed seed gives the same bytes on each run. The top byte of each state is taken because
    // the low bits of such a generator repeat quickly, which would let Brotli shrink the data.
    std::uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const std::string hash = chunking::compute_sha256_hex(data);
    const fs::path file = dir_ / (hash + ".br");
    const std::string good = brotli(data);
    // Guards the set-up: the cut at 2 * 65536 + 17 = 131089 bytes below must fall well inside the
    // stream, or that case would not be truncated.
    ASSERT_GT(good.size(), 3u * 65536u);
    struct Case {
        std::string content;
        std::uint64_t bound;
        std::string cause;  // empty: reads
    };
    const Case cases[] = {
        {good, data.size(), ""},
        {good + std::string(100000, 'z'), data.size(), ""},
        {good.substr(0, 2 * 65536 + 17), data.size(), "Unexpected end of Brotli stream"},
        {good, data.size() - 1, "Chunk decodes to more than its expected 299999 bytes"},
    };
    for (const auto& c : cases) {
        write_file(file, c.content);
        auto r = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, c.bound);
        if (c.cause.empty()) {
            ASSERT_TRUE(r) << r.error().full_text();
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 300000
            // bytes.
            EXPECT_TRUE(std::string(r->data.begin(), r->data.end()) == data);
            EXPECT_EQ(r->compressed_size, c.content.size());
        } else {
            ASSERT_FALSE(r) << c.cause;
            EXPECT_EQ(r.error().chain(),
                      (std::vector<std::string>{"Failed to decompress chunk: " + file.string(), c.cause}));
        }
    }
}

// A stream that expands far more than chunks do (here 4 MiB from a few hundred bytes) outgrows
// what the decoder reserves at first; it still decodes to its whole length, and is refused one
// byte past its bound.
TEST(ChunkDecoding, ChunksBeyondTheUpfrontBufferGrowUpToTheirBound) {
    const std::string data((std::size_t{4} << 20) + 1000, 'q');
    const std::string packed = brotli(data, 1);
    // The span only points into packed, which must outlive the decoder calls below.
    const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(packed.data()),
                                           packed.size());
    auto whole = chunking::decode_brotli_bounded(in, data.size());
    ASSERT_TRUE(whole) << whole.error().full_text();
    EXPECT_EQ(whole->size(), data.size());
    EXPECT_TRUE(std::all_of(whole->begin(), whole->end(), [](std::uint8_t b) { return b == 'q'; }));
    // With the largest possible bound the result is still sized by the stream, so the bound cannot
    // be used as an allocation size.
    EXPECT_EQ(chunking::decode_brotli_bounded(in, UINT64_MAX)->size(), data.size());
    auto over = chunking::decode_brotli_bounded(in, data.size() - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().full_text(),
              fmt::format("Chunk decodes to more than its expected {} bytes", data.size() - 1));
}

// A hostile store file cannot make the reader hold it in memory: what follows the stream is not
// read, however large (here a sparse tail of 1 TiB), and only counts towards compressed_size.
TEST_F(ChunkingTest, BytesAfterTheStreamAreNotRead) {
    const std::string data = "payload";
    const std::string hash = chunking::compute_sha256_hex(data);
    const fs::path file = dir_ / (hash + ".br");
    write_file(file, brotli(data) + "trailing");
    auto small = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, 100);
    ASSERT_TRUE(small) << small.error().full_text();
    EXPECT_EQ(small->compressed_size, fs::file_size(file));

    const std::uint64_t huge = std::uint64_t{1} << 40;
    std::error_code ec;
    // Growing the file keeps the stream and its short tail at the front and adds zeros behind
    // them. The error_code form lets a file system that refuses this size lead to a skip instead
    // of an exception.
    fs::resize_file(file, huge, ec);
    if (ec) GTEST_SKIP() << "no sparse file of 1 TiB here: " << ec.message();
    auto r = chunking::read_chunk_from_directory_compressed(hash, dir_, 0, 100);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(std::string(r->data.begin(), r->data.end()), data);
    EXPECT_EQ(r->compressed_size, huge);
}

TEST_F(ChunkingTest, HashMismatchNamesTheLowerCaseDigest) {
    const std::string data = "payload";
    const std::string hash = chunking::compute_sha256_hex(data);
    std::string upper = hash;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The file is stored under the upper-case name so that the lookup and the decoding succeed and
    // only the digest comparison is left to fail.
    write_file(dir_ / (upper + ".br"), brotli(data));
    auto r = chunking::read_chunk_from_directory_compressed(upper, dir_, 0, 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(),
              "Chunk hash mismatch after decompression: expected " + upper + ", data hash is " + hash);
    EXPECT_TRUE(r.error().causes().empty());
}

}  // namespace
