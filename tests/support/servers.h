// Test servers for networking tests: a throwaway CA (make-test-ca.sh), the python HTTPS
// release server with its misbehaviour rules and counters (release_server.py), Debian's nginx
// serving a folder (nginx_server.py) and a loopback CONNECT proxy (connect_proxy.py). Each
// server is a child process stopped when its object goes, and stops by itself after its
// lifetime should the test die. Everything listens on 127.0.0.1 only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vrn_test_support {

namespace fs = std::filesystem;

// A child process; SIGTERM and wait when destroyed.
class ChildProcess {
  public:
    ChildProcess() = default;
    // Starts argv[0] (looked up in PATH) with argv; throws std::runtime_error on failure.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess() { stop(); }

    void stop();
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// A fresh folder under the system temporary folder, removed with its content when destroyed.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "vrn-test-");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Runs a command line through /bin/sh; returns its exit status and (optionally) its stdout.
int run_shell(const std::string& command, std::string* out = nullptr);

// The path of a support file: tests/support/<name> in the source tree.
fs::path support_file(const std::string& name);

// A certificate authority made by make-test-ca.sh in `dir`.
struct TestCa {
    fs::path dir;
    struct Leaf {
        fs::path key;
        fs::path cert;
        fs::path chain;  // leaf + intermediate
    };

    // Makes the root and intermediate (and the default leaf "leaf").
    static TestCa make(const fs::path& dir, const std::string& ca_name = "VRN Test");
    // Issues another leaf; `extra_args` are passed to the script (--expired, --hosts ...).
    Leaf issue(const std::string& name, const std::vector<std::string>& extra_args = {}) const;
    Leaf leaf() const { return {dir / "leaf.key", dir / "leaf.pem", dir / "leaf-chain.pem"}; }
    fs::path root_pem() const { return dir / "ca.pem"; }
};

// Waits for a file written by a server once it listens, and reads the port in it.
int wait_for_port_file(const fs::path& file,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

// One HTTP/1.0 request to a loopback port over plain TCP; returns the body. Throws on failure.
std::string plain_http_request(int port, const std::string& method, const std::string& path,
                               const std::string& body = "");

struct ReleaseServerOptions {
    fs::path root;
    fs::path chain;
    fs::path key;
    bool plain = false;
    double lifetime_s = 180;
    std::string tls_versions = "";  // "MIN-MAX" such as "1.1-1.1"; empty: 1.2 and up
};

class ReleaseServer {
  public:
    explicit ReleaseServer(const ReleaseServerOptions& options);
    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Replaces the rules (see release_server.py) and resets every counter.
    void set_rules(const nlohmann::json& rules);
    void reset() { set_rules(nlohmann::json::array()); }
    nlohmann::json stats() const;

  private:
    TempDir files_{"vrn-release-server-"};
    ChildProcess process_;
    int port_ = 0;
    int control_port_ = 0;
    bool plain_ = false;
};

class NginxServer {
  public:
    NginxServer(const fs::path& root, const TestCa::Leaf& leaf, double lifetime_s = 300);
    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

  private:
    TempDir files_{"vrn-nginx-run-"};
    ChildProcess process_;
    int port_ = 0;
};

class ConnectProxy {
  public:
    explicit ConnectProxy(double lifetime_s = 120);
    // An https:// proxy: TLS to its clients with this leaf.
    explicit ConnectProxy(const TestCa::Leaf& tls_leaf, double lifetime_s = 120);
    // A plain proxy that tunnels every CONNECT, whatever host it names, to this loopback port.
    static ConnectProxy redirecting_to(int port, double lifetime_s = 120);
    // A plain proxy that answers every CONNECT with `status` (407: with Proxy-Authenticate)
    // and opens no tunnel.
    static ConnectProxy refusing(int status, double lifetime_s = 120);
    int port() const { return port_; }
    // The proxy's URL, as proxy variables name it.
    std::string url(const std::string& host = "127.0.0.1") const;
    // Tunnels opened so far, and CONNECT requests refused (plain proxies only).
    int tunnels() const;
    int refusals() const;

  private:
    ConnectProxy(std::vector<std::string> extra_args, double lifetime_s, bool tls);
    nlohmann::json stats() const;

    TempDir files_{"vrn-proxy-"};
    ChildProcess process_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace vrn_test_support
