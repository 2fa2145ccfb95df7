// Throughput of the pooled HTTPS client: 2,000 chunks of 64 KiB fetched one after another
// from a local nginx through one client, against the `curl` command fetching the same URLs in
// one process over one connection, in the same run. Prints both and the ratio of throughputs
// (goal: at least 0.80). Loopback only; the servers stop by themselves.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "support/servers.h"
#include "utilities/https/https.h"
#include "utilities/invocation_settings/invocation_settings.h"

namespace {

namespace https = vrn_utilities::https;
namespace ts = vrn_test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Together 2000 x 65,536 = 131,072,000 bytes, or 125 MiB. Each round fetches that much twice, once
// with the client and once with curl.
constexpr int kChunks = 2000;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr int kRounds = 5;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main() {
    unsetenv("VRN_TEST_THREADS");
    unsetenv("VRN_TEST_TMPDIR");
    // Declared before the server, so it is destroyed after it: nginx serves files that lie under
    // this folder.
    ts::TempDir dir("vrn-https-bench-");
    auto ca = ts::TestCa::make(dir.path() / "ca");
    const auto root = dir.path() / "root";
    // The fixed seed gives the same chunk contents in every run.
    std::mt19937_64 rng(1);
    std::string chunk(kChunkSize, '\0');
    for (int i = 0; i < kChunks; ++i) {
        // Each draw fills 8 bytes, so 8,192 draws fill a chunk exactly. The chunk size must stay a
        // multiple of 8, or the last copy would run past the end of the string.
        for (std::size_t j = 0; j < kChunkSize; j += 8) {
            const auto v = rng();
            std::memcpy(chunk.data() + j, &v, 8);
        }
        const auto p = root / "chunks" / (std::to_string(i) + ".bin");
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so every chunk is on disk
        // before nginx starts.
        std::ofstream(p, std::ios::binary) << chunk;
    }
    ts::NginxServer nginx(root, ca.leaf(), 600);
    std::vector<std::string> urls;
    for (int i = 0; i < kChunks; ++i)
        urls.push_back(nginx.url("/chunks/" + std::to_string(i) + ".bin"));

    // The certificate variable and the settings must be in place before the client is created
    // below. Curl is given the same root through --cacert.
    setenv("SSL_CERT_FILE", ca.root_pem().c_str(), 1);
    vrn_utilities::invocation_settings::InvocationSettings settings;
    settings.tls_validator = vrn_utilities::invocation_settings::TlsValidator::System;
    settings.insecure_skip_crlite_check = true;
    vrn_utilities::invocation_settings::set_settings(settings);
    auto client =
        https::async_client(https::ClientOptions{std::string("vrn-bench/1"), 30s, 120s, 30s});
    if (!client) {
        std::fprintf(stderr, "https_pool_bench: %s\n", client.error().full_text().c_str());
        return 1;
    }

    // The baseline's URL list: one curl process, one connection, bodies thrown away.
    const auto config = dir.path() / "curl.cfg";
    {
        // The enclosing block closes this stream, which flushes the list before curl reads it.
        std::ofstream cfg(config);
        // Curl pairs each url with an output, so every URL needs its own line; a body without one
        // would go to standard output.
        for (const auto& u : urls) cfg << "url = \"" << u << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string curl_cmd = "curl -sS --fail --http1.1 --cacert '" + ca.root_pem().string() +
                                 "' -K '" + config.string() + "'";

    double best_ours = 1e9, best_curl = 1e9;
    // Client and curl take turns within a round, so a change in machine load tends to touch both.
    // The client lives through all rounds and can reuse its connections, while curl pays for
    // process start and a new handshake each time.
    for (int round = 0; round < kRounds; ++round) {
        auto t = Clock::now();
        std::size_t bytes = 0;
        for (const auto& u : urls) {
            // With the body limit the engine gives a chunk of known length.
            auto r = client->get_with_backoff(u, 10, {.body_limit = kChunkSize});
            if (!r || r->status() != 200) {
                std::fprintf(
                    stderr, "https_pool_bench: GET %s failed: %s\n", u.c_str(),
                    r ? std::to_string(r->status()).c_str() : r.error().full_text().c_str());
                return 1;
            }
            // Reading the body consumes the response, so r is not used after this. It is part of
            // the timed work.
            auto body = std::move(*r).bytes();
            if (!body) return 1;
            bytes += body->size();
        }
        best_ours = std::min(best_ours, seconds_since(t));
        // Catches bodies of the wrong size, which would make the time meaningless.
        if (bytes != kChunks * kChunkSize) {
            std::fprintf(stderr, "https_pool_bench: got %zu bytes\n", bytes);
            return 1;
        }
        t = Clock::now();
        if (ts::run_shell(curl_cmd) != 0) {
            std::fprintf(stderr, "https_pool_bench: curl failed\n");
            return 1;
        }
        best_curl = std::min(best_curl, seconds_since(t));
    }
    const double mib = static_cast<double>(kChunks * kChunkSize) / (1024.0 * 1024.0);
    std::printf("pooled client: %d x 64 KiB in %.3f s (%.1f MiB/s), %llu connection(s)\n", kChunks,
                best_ours, mib / best_ours,
                static_cast<unsigned long long>(client->client.connections_opened()));
    std::printf("curl, one connection (baseline): %.3f s (%.1f MiB/s)\n", best_curl,
                mib / best_curl);
    // Both sides move the same bytes, so the throughput ratio is the inverse ratio of times: 0.40
    // s for curl and 0.50 s for the client give 0.80. A missed goal does not change the exit
    // status.
    std::printf("throughput ratio: %.2f (goal >= 0.80)\n", best_curl / best_ours);
    return 0;
}
