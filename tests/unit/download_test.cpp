/*
 * Drives the chunk downloader against a scripted HTTP client and real files in a private working
 * folder. A typical test cuts a generated string into chunks, places them in the mock server, the
 * per-run cache or the offline store, and downloads the file. It then compares the assembled file
 * or the error text, the recorded events and the number of requests. The fixture's mock, event log
 * and working folder are shared by the steps of one test, so a test that runs several cases has to
 * reset them itself. Answers and hooks must be in place before the download starts, because chunk
 * tasks read them from other threads.
 */
#include "installer/download/download.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine_test_support.h"

namespace {

using namespace engine_test;
using download::ChunkDownloader;
using download::DownloadEvent;

constexpr std::string_view kBase = "https://releases.test";

// Byte i is seed + (i * 7 + i / 13) % 26: with seed 'a', byte 0 is 'a', byte 1 is 'h' and byte 13
// is (91 + 1) % 26 = 14, so 'o'. The i / 13 term stretches the period from 26 to 169 bytes.
// Without it, the 100-byte chunks at offsets 0 and 1300 would be equal and share a hash and a URL,
// which would upset tests that count requests or single out one chunk.
std::string content_of(std::size_t n, char seed = 'a') {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 13) % 26);
    return s;
}

// The work folder is also the process's current folder while a test runs, which is why the offline
// lookups, made by relative path, find only what the test wrote.
class Download : public ::testing::Test {
  protected:
    // Builds a new downloader around whatever http_ points to at the time of the call. A test that
    // swaps in a new mock must do so before calling this or fetch.
    ChunkDownloader downloader() {
        return ChunkDownloader::with_client(kBase, http_, log_.callback());
    }
    fs::path cache() const { return work_.path() / "cache"; }
    // Where the offline store beside the program ("chunks" in the working folder) keeps a chunk.
    fs::path offline_chunk_file(const std::string& h) const {
        // The hash needs at least four characters for both shard folders: abcdef gives
        // chunks/ab/cd/abcdef.br. The file must hold the brotli form of the chunk, while the hash
        // is that of the plain bytes.
        return work_.path() / "chunks" / h.substr(0, 2) / h.substr(2, 2) / (h + ".br");
    }
    fs::path staged(const std::string& name = "out/file.bin") const {
        return work_.path() / "stage" / name;
    }
    // Passes no chunk-use counts, so tests about keeping offline chunks for later files call
    // download_file themselves. The default null flag means the download cannot be cancelled.
    vrn::Result<fs::path> fetch(const manifest::FileEntry& f,
                                const download::CancelFlag& cancel = nullptr) {
        return downloader().download_file(f, staged(f.path), cache(), cancel);
    }

    WorkFolder work_;
    std::shared_ptr<MockHttpClient> http_ = std::make_shared<MockHttpClient>();
    // Takes the constructing thread as its owner and appends events without a lock, so it relies
    // on the downloader reporting from the thread that called it.
    EventLog log_;
};

TEST(DownloadPlaces, CachePathsBaseUrlsStatusesAndTexts) {
    // Hashes of four or more bytes get two shard folders, shorter ones lie directly in the cache.
    // In the last case the two-byte character fills bytes 1 and 2, so a cut after byte 2 would
    // split it, and no path is expected. That literal is written in two pieces because the letters
    // b to f would otherwise be read as further digits of the \xa9 escape.
    const struct {
        std::string hash;
        std::optional<std::string> path;
    } paths[] = {
        {"abcdef", "C/ab/cd/abcdef"},
        {"abc", "C/abc"},
        {"abcd", "C/ab/cd/abcd"},
        {"a\xc3\xa9"
         "bcdef",
         std::nullopt},
    };
    for (const auto& c : paths) {
        auto p = download::chunk_cache_path("C", c.hash);
        EXPECT_EQ(p ? std::optional<std::string>(p->string()) : std::nullopt, c.path) << c.hash;
    }
    // All trailing slashes go, not just one, since request paths are appended with their own
    // leading slash. A base of nothing but slashes becomes empty.
    const struct {
        std::string in, out;
    } bases[] = {{"https://x///", "https://x"}, {"https://x", "https://x"}, {"///", ""}, {"", ""}};
    // The null client is enough here because only base_url is read and no request is made.
    for (const auto& c : bases)
        EXPECT_EQ(
            ChunkDownloader::with_client(c.in, nullptr, download::no_progress_callback()).base_url,
            c.out);
    // Checks both edges of the success range, 200 to 299 inclusive. The first element names the
    // pair type that the other braces are converted to.
    for (auto [status, ok] :
         {std::pair{200, true}, {299, true}, {199, false}, {300, false}, {404, false}})
        EXPECT_EQ((download::HttpResponse{static_cast<std::uint16_t>(status), {}, 0}.is_success()),
                  ok);
    EXPECT_EQ(download::current_platform(), "windows-x64");

    // The byte 0xff cannot occur in UTF-8, so the body must be refused as text even though the
    // status is 200.
    download::HttpResponse bad{200, {0xff, 0xfe}, 2};
    ASSERT_FALSE(bad.body_as_utf8());
    EXPECT_EQ(bad.body_as_utf8().error().own_message(), "HTTP response body is not valid UTF-8");
    // The received count is 6 for five characters because é takes two bytes in UTF-8.
    EXPECT_EQ(*download::HttpResponse({200, bytes_of("héllo"), 6}).body_as_utf8(), "héllo");

    EXPECT_FALSE(download::is_cancellation_requested(nullptr));
    auto flag = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(download::is_cancellation_requested(flag));
    *flag = true;
    EXPECT_TRUE(download::is_cancellation_requested(flag));
}

// The mock stands in for the HTTPS client's limits in every other test here.
TEST(DownloadPlaces, TheMockKeepsBodyLimitsAsTheHttpsClientDoes) {
    using download::BodyLimit;
    download::HttpResponse r{200, bytes_of("0123456789"), 10};
    auto failed = MockHttpClient::with_body_limit(r, BodyLimit{9, BodyLimit::Over::Fail});
    ASSERT_FALSE(failed);
    // The same context appears twice because the mock wraps the error twice; full_text puts the
    // outermost context first and the cause last.
    EXPECT_EQ(failed.error().full_text(),
              "Failed to read HTTP response body: Failed to read HTTP response body: Response body "
              "exceeds 9 bytes");
    // Over::Count is not an error: the body is cut to its first 4 bytes while received stays at
    // 10, so a caller can still report the real size.
    auto counted = MockHttpClient::with_body_limit(r, BodyLimit{4, BodyLimit::Over::Count});
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->body, bytes_of("0123"));
    EXPECT_EQ(counted->received, 10u);
    // The limit is inclusive, so 10 bytes pass a limit of 10.
    EXPECT_TRUE(MockHttpClient::with_body_limit(r, BodyLimit{10, BodyLimit::Over::Fail}));
}

TEST_F(Download, OfflineLookupsPreferTheWorkingFolderAndSkipWrongKindsAndOpenFolders) {
    EXPECT_FALSE(download::find_offline_manifest());
    EXPECT_FALSE(download::find_offline_chunks_dir());
    // Both names exist but with the wrong kind, a folder for the manifest and a file for the
    // chunks, so a bare existence check would wrongly accept them.
    fs::create_directory("manifest.json");
    write_file("chunks", "not a folder");
    EXPECT_FALSE(download::find_offline_manifest());
    EXPECT_FALSE(download::find_offline_chunks_dir());
    // The wrong kinds must go first: a folder cannot be created where a file of that name exists,
    // nor a file written over a folder.
    fs::remove("manifest.json");
    fs::remove("chunks");
    write_file("manifest.json", "{}");
    fs::create_directory("chunks");
    EXPECT_EQ(download::find_offline_manifest(), fs::path("manifest.json"));
    EXPECT_EQ(download::find_offline_chunks_dir(), fs::path("chunks"));
    // A folder anyone may write to could hold a planted package.
    fs::permissions(work_.path(), fs::perms::others_write, fs::perm_options::add);
    // The manifest and the chunks folder are the same ones found just above; only the mode of the
    // folder holding them has changed.
    EXPECT_FALSE(download::find_offline_manifest());
    EXPECT_FALSE(download::find_offline_chunks_dir());
    fs::permissions(work_.path(), fs::perms::others_write, fs::perm_options::remove);
}

TEST_F(Download, ManifestAndKeyAnswers) {
    // One downloader serves the whole test, because it shares the mock and each set call replaces
    // the answer for its URL.
    auto d = downloader();
    const std::string manifest_url = std::string(kBase) + "/releases/windows-x64/latest.json";
    const std::string key_url = std::string(kBase) + "/releases/public-key";
    auto key = signing::public_key_of(*signing::generate_signing_key());
    const std::string b64 = vrn_base64::encode(key.bytes());
    const std::string id = signing::KeyId::from_public_key(key).to_hex();
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    http_->set(manifest_url, {404, "gone"});
    EXPECT_EQ(d.download_manifest("windows-x64").error().full_text(),
              "Server returned 404 for manifest: " + manifest_url);
    http_->set(manifest_url, {200, "{"});
    // Only the outermost message is compared, which leaves the JSON parser's own wording out of
    // the test.
    EXPECT_EQ(d.download_manifest("windows-x64").error().own_message(),
              "Failed to parse manifest JSON");
    http_->set(manifest_url, {200, "\xff"});
    // The chain lists the messages from the outermost context down to the root cause.
    EXPECT_EQ(d.download_manifest("windows-x64").error().chain(),
              (std::vector<std::string>{"Failed to read manifest response body",
                                        "HTTP response body is not valid UTF-8",
                                        "invalid utf-8 sequence"}));

    // Covers each way the key answer can go wrong beside one good answer, sent with status 299 to
    // show that any 2xx will do. The blank body is 64 * 1024 + 1 = 65537 bytes, one more than the
    // limit named in its error.
    const struct {
        MockHttpClient::Answer answer;
        std::string expected;  // empty: the key
    } keys[] = {
        {{299, R"({"public_key":")" + b64 + R"(","key_id":")" + id + R"("})"}, ""},
        {{200, R"({"public_key":")" + b64 + R"(","key_id":")" + upper + R"("})"},
         "Public key key_id mismatch: server returned " + upper + ", computed " + id},
        {{503, "busy"}, "Server returned 503 for public key: " + key_url},
        {{200, R"({"public_key":"!!","key_id":")" + id + R"("})"},
         "Failed to decode installer public key"},
        {{200, R"({"key_id":")" + id + R"("})"}, "Failed to parse public key response"},
        {{200, std::string(64 * 1024 + 1, ' ')},
         "Failed to fetch public key from " + key_url +
             ": Failed to read HTTP response body: Failed to read HTTP response body: "
             "Response body exceeds 65536 bytes"},
        {{200, "", "connection refused"},
         "Failed to fetch public key from " + key_url + ": Failed to GET " + key_url +
             ": connection refused"},
    };
    for (const auto& c : keys) {
        http_->set(key_url, c.answer);
        auto r = d.download_public_key();
        if (c.expected.empty()) {
            ASSERT_TRUE(r) << r.error().full_text();
            EXPECT_EQ(*r, key);
            continue;
        }
        ASSERT_FALSE(r);
        const std::string text = r.error().full_text();
        // Compares only the start of the text, since some errors go on with the cause reported by
        // a decoder or parser. A text shorter than the expected prefix still fails.
        EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << text;
    }
}

TEST_F(Download, NineChunksRunFourAtATimeAndLandAtTheirOffsets) {
    // 863 bytes: eight full chunks and a last one of 63, so the short final chunk is covered too.
    const std::string content = content_of(9 * 100 - 37);
    const auto f = file_entry("out/file.bin", content, 100);
    ASSERT_EQ(f.chunks.size(), 9u);
    serve_chunks(*http_, std::string(kBase), f, content);
    std::atomic<int> started{0}, finished{0};
    std::atomic<bool> early_start{false};
    // The hook runs on the chunk tasks' threads, several at once, hence the atomics.
    http_->before = [&](const std::string&, const download::GetOptions&) {
        // n counts earlier starts from 0. The first four have n - 3 <= 0 and can never trip the
        // check; the fifth has n = 4 and needs one finished task.
        const int n = started++;
        // Task n + 1 may start only once n - 3 tasks have finished.
        if (finished.load() < n - 3) early_start = true;
        // Holds each GET open long enough for four to overlap; with instant answers the maximum
        // seen could stay below 4.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // Counted before the GET returns, so before its task can end. A task started in a freed
        // slot therefore never sees a count that is too low.
        ++finished;
    };
    auto r = fetch(f);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(read_file(*r), content);
    // Equality checks both sides: the limit is not exceeded and the four slots are really used.
    EXPECT_EQ(http_->in_flight_max(), 4);
    EXPECT_FALSE(early_start);
    EXPECT_FALSE(log_.foreign_thread);
    // Chunks may finish in any order, so the numbers are collected in a set and only their
    // uniqueness and count are checked.
    std::set<std::uint64_t> numbers;
    for (const auto& e : log_.of<DownloadEvent::ChunkProgress>()) {
        EXPECT_EQ(e.total, 9u);
        EXPECT_TRUE(numbers.insert(e.current).second);
        // Event numbers start at 1 and chunk indexes at 0: number 9 stands for chunks[8], whose
        // length is 63.
        EXPECT_EQ(e.bytes, f.chunks[e.current - 1].length);
    }
    EXPECT_EQ(numbers.size(), 9u);
    EXPECT_EQ(*numbers.begin(), 1u);
    const auto names = log_.names();
    EXPECT_EQ(names.front(), "FileStarted");
    EXPECT_EQ(names.back(), "FileCompleted");
    EXPECT_EQ(log_.of<DownloadEvent::FileStarted>()[0],
              (DownloadEvent::FileStarted{"out/file.bin", 9}));
    EXPECT_EQ(log_.of<DownloadEvent::FileCompleted>()[0],
              (DownloadEvent::FileCompleted{staged(), content.size()}));
    // Every chunk went to the per-run cache.
    for (const auto& c : f.chunks)
        EXPECT_EQ(read_file(*download::chunk_cache_path(cache(), c.hash)),
                  content.substr(c.offset, c.length));
}

TEST_F(Download, ChunkSourcesAndTheirFailures) {
    // The content is exactly one chunk long, so each case below involves a single chunk and at
    // most one request.
    const std::string content = content_of(100, 'k');
    const auto f = file_entry("a.bin", content, 100);
    const std::string h = f.chunks[0].hash;
    const fs::path cached = *download::chunk_cache_path(cache(), h);
    const fs::path store_file = offline_chunk_file(h);
    const std::string url = chunk_url(std::string(kBase), h);
    std::string wrong = content;
    // Flips one bit and keeps the length, so only the hash check can tell these bytes from the
    // right ones.
    wrong[50] ^= 1;
    // The shard folder of the cache taken by a file: nothing can be cached.
    auto block_cache = [&] { write_file(cache() / h.substr(0, 2), "x"); };

    const struct {
        std::string name;
        std::function<void()> setup;
        // Without a value the mock answers 404, so a case that still succeeds must have found the
        // chunk locally.
        std::optional<MockHttpClient::Answer> server;
        std::string outcome;  // "ChunkCached", "ChunkProgress", or the error's full text prefix
        std::size_t requests;
    } cases[] = {
        {"right cache file", [&] { write_file(cached, content); },
         MockHttpClient::Answer{200, content}, "ChunkCached", 0},
        {"wrong cache file", [&] { write_file(cached, wrong); },
         MockHttpClient::Answer{200, content}, "ChunkProgress", 1},
        {"folder at the cache path", [&] { fs::create_directories(cached); }, std::nullopt, "", 0},
        {"offline store", [&] { write_file(store_file, brotli(content)); }, std::nullopt,
         "ChunkCached", 0},
        {"corrupt offline store", [&] { write_file(store_file, brotli(wrong)); },
         MockHttpClient::Answer{200, content}, "ChunkProgress", 1},
        {"offline store, cache unusable",
         [&] {
             // An offline chunk with no later use need not be cached, so the blocked cache does no
             // harm here. The next case shows the contrast: a downloaded chunk must be cached, and
             // the same block makes the file fail after its one request.
             write_file(store_file, brotli(content));
             block_cache();
         },
         std::nullopt, "ChunkCached", 0},
        {"server, cache unusable", block_cache, MockHttpClient::Answer{200, content},
         "Failed to create chunk cache directory: " +
             (cache() / h.substr(0, 2) / h.substr(2, 2)).string(),
         1},
        {"short body", [] {}, MockHttpClient::Answer{200, content.substr(1)},
         "Chunk length mismatch for " + h + ": expected 100, got 99", 1},
        {"long body", [] {}, MockHttpClient::Answer{200, content + "!!"},
         "Chunk length mismatch for " + h + ": expected 100, got 102", 1},
        {"wrong bytes", [] {}, MockHttpClient::Answer{200, wrong},
         "Chunk hash mismatch: expected " + h + ", computed " + sha(wrong), 1},
        {"missing", [] {}, MockHttpClient::Answer{404, "no"}, "Server returned 404 for chunk " + h,
         1},
        {"GET fails", [] {}, MockHttpClient::Answer{200, "", "reset"},
         "Failed to fetch chunk " + h + ": Failed to GET " + url + ": reset", 1},
    };
    // Everything the previous case left is cleared before setup runs, because setup writes into
    // the cache and store. The new mock starts with an empty request list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache());
        fs::remove_all(work_.path() / "chunks");
        http_ = std::make_shared<MockHttpClient>();
        if (c.server) http_->set(url, *c.server);
        log_.events.clear();
        c.setup();
        auto r = fetch(f);
        EXPECT_EQ(http_->requests().size(), c.requests);
        if (c.outcome == "ChunkCached" || c.outcome == "ChunkProgress") {
            ASSERT_TRUE(r) << r.error().full_text();
            EXPECT_EQ(read_file(*r), content);
            EXPECT_EQ(log_.names(),
                      (std::vector<std::string>{"FileStarted", c.outcome, "FileCompleted"}));
            continue;
        }
        ASSERT_FALSE(r);
        // A failed chunk leaves neither a progress nor a completion event behind.
        EXPECT_EQ(log_.names(), std::vector<std::string>{"FileStarted"});
        // A cache entry that cannot be read ends the download, unlike one with wrong bytes, which
        // is replaced from the server. The path in the message is the cached one, so this case is
        // checked apart from the table's prefix.
        if (c.name == "folder at the cache path") {
            EXPECT_EQ(r.error().own_message(), "Failed to read cached chunk: " + cached.string());
            continue;
        }
        const std::string text = r.error().full_text();
        EXPECT_EQ(text.substr(0, c.outcome.size()), c.outcome) << text;
    }
}

// A stored chunk (offline or in the per-run cache) whose bytes hash right but whose length is
// not the manifest's is not the chunk: it counts as absent, whether shorter or longer, and the
// server is asked.
TEST_F(Download, AStoredChunkOfAnotherLengthCountsAsAbsent) {
    const std::string data = content_of(100, 's');
    const std::string h = sha(data);
    const fs::path store_file = offline_chunk_file(h);
    for (const bool offline : {true, false}) {
        // The stored data is 100 bytes, so 101 makes it one byte too short and 99 one byte too
        // long.
        for (const std::uint64_t declared : {101u, 99u}) {
            SCOPED_TRACE(
                fmt::format("{} store, declared {}", offline ? "offline" : "cache", declared));
            fs::remove_all(cache());
            fs::remove_all(work_.path() / "chunks");
            if (offline) {
                write_file(store_file, brotli(data));
            } else {
                write_file(*download::chunk_cache_path(cache(), h), data);
            }
            manifest::FileEntry f;
            f.path = "a.bin";
            // Both checksums match the stored bytes; the declared chunk length is the only thing
            // that disagrees.
            f.checksum = sha(data);
            f.chunks = {{h, 0, declared, std::nullopt}};
            http_ = std::make_shared<MockHttpClient>();
            http_->set(chunk_url(std::string(kBase), h), MockHttpClient::Answer{404, "no"});
            log_.events.clear();
            auto r = fetch(f);
            EXPECT_EQ(http_->requests().size(), 1u);
            ASSERT_FALSE(r);
            // The server's 404 is the proof that the stored chunk was passed over quietly: a
            // length error here would mean it had been taken and then refused.
            EXPECT_EQ(r.error().full_text(), "Server returned 404 for chunk " + h);
        }
    }
}

// A chunk read from the offline store goes into the per-run cache only while the run still has
// a later use of it, which then reads it back from there; a downloaded chunk is always kept.
TEST_F(Download, OfflineChunksAreCachedOnlyForALaterUse) {
    const std::string shared = content_of(100, 'p');
    const std::string a = shared + content_of(100, 'q');
    const std::string b = shared + content_of(100, 'r') + content_of(100, 's');
    const auto fa = file_entry("a.bin", a, 100);
    const auto fb = file_entry("b.bin", b, 100);
    // Equal first chunks share one hash, and so one cache file and one use count of 2.
    ASSERT_EQ(fa.chunks[0].hash, fb.chunks[0].hash);
    auto store = [&](const std::string& bytes) {
        const std::string h = sha(bytes);
        write_file(offline_chunk_file(h), brotli(bytes));
    };
    store(shared);
    store(content_of(100, 'q'));
    store(content_of(100, 'r'));
    // The last chunk of b is only on the server.
    serve_chunks(*http_, std::string(kBase), fb, b);
    auto in_cache = [&](const manifest::ChunkInfo& c) {
        return fs::exists(*download::chunk_cache_path(cache(), c.hash));
    };

    // The same map goes to both downloads, so that it can tell during the first file that the
    // shared chunk is still wanted by the second. Separate counts per file would show a single use
    // each time.
    download::ChunkUses uses = download::count_chunk_uses({fa, fb});
    EXPECT_EQ(uses.at(fa.chunks[0].hash), 2u);
    auto ra = downloader().download_file(fa, staged(fa.path), cache(), nullptr, &uses);
    ASSERT_TRUE(ra) << ra.error().full_text();
    EXPECT_TRUE(in_cache(fa.chunks[0]));
    EXPECT_FALSE(in_cache(fa.chunks[1]));
    // The shared chunk comes back from the cache: its offline file is gone.
    const std::string h = fa.chunks[0].hash;
    // With the offline file removed and the request count below fixed at 1, the cache is the only
    // place left for b's first chunk.
    fs::remove(offline_chunk_file(h));
    auto rb = downloader().download_file(fb, staged(fb.path), cache(), nullptr, &uses);
    ASSERT_TRUE(rb) << rb.error().full_text();
    EXPECT_EQ(read_file(*ra), a);
    EXPECT_EQ(read_file(*rb), b);
    EXPECT_FALSE(in_cache(fb.chunks[1]));
    // Kept although nothing uses it again, because it came from the server.
    EXPECT_TRUE(in_cache(fb.chunks[2]));
    EXPECT_EQ(http_->requests().size(), 1u);
    // Cache hits and offline reads both report ChunkCached: two chunks of a and the first two of
    // b. The single ChunkProgress is b's last chunk.
    EXPECT_EQ(log_.of<DownloadEvent::ChunkCached>().size(), 4u);
    EXPECT_EQ(log_.of<DownloadEvent::ChunkProgress>().size(), 1u);
}

TEST_F(Download, ShortHashesChunksPastTheEndAndChunklessFiles) {
    // A hash of three characters cannot name a server path.
    manifest::FileEntry f;
    f.path = "short.bin";
    f.checksum = sha("abc");
    // Three characters still give a flat cache path, but the server path needs two shard parts of
    // two characters each.
    f.chunks = {{"abc", 0, 3, std::nullopt}};
    auto r = fetch(f);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Invalid chunk hash length: abc");

    // A chunk that reaches past the file's length is not written.
    const std::string part = "0123456789";
    manifest::FileEntry past;
    past.path = "past.bin";
    past.checksum = sha(part);
    past.chunks = {{sha(part), 5, 5, std::nullopt}, {sha(part.substr(0, 5)), 9, 5, std::nullopt}};
    http_->set(chunk_url(std::string(kBase), past.chunks[0].hash), {200, part});
    // Calls the writer directly with a chunk of 10 bytes at offset 6, which would end at 16, one
    // byte past the file's 15.
    auto p =
        downloader().write_chunk_to_file(staged("x"), {sha(part), 6, 10, {}, bytes_of(part)}, 15);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().full_text(),
              "Chunk " + sha(part) + " at offset 6 with length 10 lies beyond the file's 15 bytes");

    // No chunks: an empty file, which passes only with the digest of nothing.
    manifest::FileEntry empty;
    empty.path = "empty.bin";
    empty.checksum = sha("");
    auto e = fetch(empty);
    ASSERT_TRUE(e) << e.error().full_text();
    EXPECT_EQ(fs::file_size(*e), 0u);
    // The digest is checked even when there are no chunks to write, so an empty result cannot pass
    // for a file that should have content.
    empty.checksum = sha("x");
    auto m = fetch(empty);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().full_text(),
              "Assembled file checksum mismatch for empty.bin. Expected: " + sha("x"));
}

TEST_F(Download, CancellationStopsTheFile) {
    const std::string content = content_of(900);
    const auto f = file_entry("c.bin", content, 100);
    serve_chunks(*http_, std::string(kBase), f, content);
    auto cancel = std::make_shared<std::atomic<bool>>(false);

    // Already set: a chunk task does nothing at all.
    *cancel = true;
    {
        download::ChunkTaskSet tasks(1);
        // The task is chunk 1 of 9 of a 900-byte file, spawned without download_file so that only
        // the task's own check of the flag is tested.
        download::spawn_chunk_download_task(tasks, downloader(),
                                            {f.chunks[0], staged(), 900, cache(), 1, 9, cancel});
        auto done = tasks.join_next();
        // The join itself succeeds; the cancellation comes back as the error inside the task's
        // outcome.
        ASSERT_TRUE(done && done->has_value());
        ASSERT_TRUE((*done)->error);
        EXPECT_TRUE(download::is_installation_cancelled(*(*done)->error));
        EXPECT_FALSE(fs::exists(cache()));
    }
    EXPECT_EQ(http_->requests().size(), 0u);

    // Set while the third chunk is fetched: noticed after a task ends; nothing after that.
    *cancel = false;
    http_->before = [&](const std::string& url, const download::GetOptions&) {
        // Chunk hashes differ within this content, so the flag is set during exactly one of the
        // GETs.
        if (url == chunk_url(std::string(kBase), f.chunks[2].hash)) *cancel = true;
    };
    auto r = fetch(f, cancel);
    ASSERT_FALSE(r);
    EXPECT_TRUE(download::is_installation_cancelled(r.error()));
    EXPECT_EQ(r.error().full_text(), "Installation cancelled");
    // How many chunks finish before the flag is noticed depends on timing, so only the upper bound
    // is checked.
    EXPECT_LT(log_.of<DownloadEvent::ChunkProgress>().size(), 9u);
    EXPECT_TRUE(log_.of<DownloadEvent::FileCompleted>().empty());
}

TEST_F(Download, AFailedTaskStopsTheOthers) {
    const std::string content = content_of(2000);
    const auto f = file_entry("f.bin", content, 100);
    serve_chunks(*http_, std::string(kBase), f, content);
    // Has to follow serve_chunks, which would otherwise overwrite the 500 with the good chunk. The
    // second chunk is among the first four started, so the failure comes early in the 20.
    http_->set(chunk_url(std::string(kBase), f.chunks[1].hash), {500, "no"});
    auto r = fetch(f);
    ASSERT_FALSE(r);
    // The first failure is what the caller sees, not a cancellation of the tasks that were stopped
    // because of it.
    EXPECT_EQ(r.error().full_text(), "Server returned 500 for chunk " + f.chunks[1].hash);
    // Tasks already running may still send their requests, so the test asks only that some of the
    // 20 chunks were never requested.
    EXPECT_LT(http_->requests().size(), 20u);
    EXPECT_TRUE(log_.of<DownloadEvent::FileCompleted>().empty());
}

}  // namespace
