// Shared by the download and workflow unit tests: a scripted HttpClient that counts what it
// was asked, releases built in memory, and a private working folder per test.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "installer/chunking/chunking.h"
#include "installer/download/download.h"
#include "installer/signing/signing.h"
#include "utilities/testing/testing.h"

namespace engine_test {

namespace fs = std::filesystem;
namespace download = vrn_installer::download;
namespace manifest = vrn_installer::manifest;
namespace signing = vrn_installer::signing;

inline download::Bytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Answers from a table; unknown URLs get 404. `before` runs on the caller's thread before the
// answer (to hold a GET back or to see how many run at once).
class MockHttpClient final : public download::HttpClient {
  public:
    struct Answer {
        Answer() = default;
        Answer(std::uint16_t s, std::string b, std::optional<std::string> e = std::nullopt)
            : status(s), body(std::move(b)), error(std::move(e)) {}
        std::uint16_t status = 200;
        std::string body;
        std::optional<std::string> error;  // a failing GET
    };

    void set(const std::string& url, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[url] = std::move(a);
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int in_flight_max() const { return max_in_flight_; }

    std::function<void(const std::string& url, const download::GetOptions&)> before;

    vrn::Result<download::HttpResponse> get(std::string_view url,
                                            const download::GetOptions& options) const override {
        const std::string u(url);
        Answer a;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(u);
            auto it = answers_.find(u);
            a = it == answers_.end() ? Answer{404, "not found"} : it->second;
        }
        const int now = ++in_flight_;
        for (int seen = max_in_flight_;
             now > seen && !max_in_flight_.compare_exchange_weak(seen, now);) {
        }
        if (before) before(u, options);
        --in_flight_;
        if (a.error) return vrn::Error(*a.error).context(fmt::format("Failed to GET {}", u));
        download::HttpResponse r;
        r.status = a.status;
        r.body = bytes_of(a.body);
        r.received = r.body.size();
        return with_body_limit(std::move(r), options.limit);
    }

    // What the HTTPS client does with a body limit: fail past it, or keep its first bytes and
    // count the rest. The errors read as SharedHttpClient's.
    static vrn::Result<download::HttpResponse> with_body_limit(
        download::HttpResponse r, const std::optional<download::BodyLimit>& limit) {
        using Over = download::BodyLimit::Over;
        if (!limit || r.received <= limit->max) return r;
        switch (limit->over) {
            case Over::Fail:
                return vrn::Error::format("Response body exceeds {} bytes", limit->max)
                    .context("Failed to read HTTP response body")
                    .context("Failed to read HTTP response body");
            case Over::Count:
                r.body.resize(limit->max);
                return r;
        }
        return r;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    mutable std::vector<std::string> requests_;
    mutable std::atomic<int> in_flight_{0};
    mutable std::atomic<int> max_in_flight_{0};
};

inline std::string brotli(std::string_view data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

inline void write_file(const fs::path& p, std::string_view content) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string sha(std::string_view s) {
    return vrn_installer::chunking::compute_sha256_hex(s);
}

// A file of the release cut into chunks of `chunk_size` bytes.
inline manifest::FileEntry file_entry(const std::string& path, const std::string& content,
                                      std::size_t chunk_size, const std::string& feature = "core") {
    manifest::FileEntry f;
    f.path = path;
    f.checksum = sha(content);
    f.file_size = content.size();
    f.feature_id = feature;
    f.feature_name = {{"en", feature}};
    for (std::size_t off = 0; off < content.size(); off += chunk_size) {
        const std::string part = content.substr(off, chunk_size);
        f.chunks.push_back({sha(part), off, part.size(), std::nullopt});
    }
    return f;
}

inline std::string chunk_url(const std::string& base, const std::string& hash) {
    return base + "/releases/chunks/" + hash.substr(0, 2) + "/" + hash.substr(2, 2) + "/" + hash;
}

// Serves every chunk of `f` (cut from `content`) from the mock.
inline void serve_chunks(MockHttpClient& http, const std::string& base,
                         const manifest::FileEntry& f, const std::string& content) {
    for (const auto& c : f.chunks)
        http.set(chunk_url(base, c.hash), {200, content.substr(c.offset, c.length)});
}

// Records every event it is given, on whichever thread.
struct EventLog {
    std::vector<download::DownloadEvent> events;
    std::thread::id owner = std::this_thread::get_id();
    bool foreign_thread = false;

    download::ProgressCallback callback() {
        return download::ProgressCallback([this](download::DownloadEvent e) {
            if (std::this_thread::get_id() != owner) foreign_thread = true;
            events.push_back(std::move(e));
        });
    }
    template <typename T>
    std::vector<T> of() const {
        std::vector<T> out;
        for (const auto& e : events)
            if (auto* p = std::get_if<T>(&e.value)) out.push_back(*p);
        return out;
    }
    // One letter-free name per event, for sequence checks.
    std::vector<std::string> names() const {
        static const char* kNames[] = {"Started", "ChunkProgress", "ChunkCached", "FileCompleted",
                                       "Retry",   "FileStarted",   "Completed",   "Cancelled",
                                       "Error",   "Warning"};
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(kNames[e.value.index()]);
        return out;
    }
};

// A private folder (0700) under the test temporary folder that is the working folder while the
// test runs, so offline-package lookups see only what the test puts there.
class WorkFolder {
  public:
    WorkFolder() {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               (std::string("engine-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
        old_ = fs::current_path();
        fs::current_path(dir_);
        storage_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_ / "storage"));
    }
    ~WorkFolder() {
        storage_.reset();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    const fs::path& path() const { return dir_; }

  private:
    fs::path dir_;
    fs::path old_;
    std::optional<vrn_utilities::testing::BlockingGuard> storage_;
};

}  // namespace engine_test
