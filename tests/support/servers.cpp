/*
 * Runs helper servers as child processes and talks to them over loopback. Each server constructor
 * builds an argument list for a python script, spawns it, then blocks until the script has written
 * its port to a file in the object's temporary folder; url() and the control requests use the
 * ports read there. Members are destroyed in reverse order of declaration, so the child is stopped
 * before the folder it writes to is removed. Certificates come from a shell script that has to run
 * before a TLS server is started with one of its leaves.
 */
#include "support/servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

#ifndef VRN_SOURCE_DIR
#error "VRN_SOURCE_DIR must name the source tree"
#endif

namespace vrn_test_support {

// `argv` must hold at least the program name. The pointers in `args` borrow from its strings,
// which outlive the spawn call, and the null entry ends the list as exec requires.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // Null file actions and attributes let the child inherit the test's standard streams and
    // environment. The call returns an error number instead of setting errno, so zero means
    // success.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    pid_ = pid;
}

// Stops the child already held before taking the other one, as its pid would otherwise be lost.
// Clearing other.pid_ leaves one owner, so the moved-from destructor signals nothing.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

void ChildProcess::stop() {
    // This guard also protects the test itself: kill() with 0 or -1 would signal the whole process
    // group or every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Polls up to 100 times, 20 ms apart, which gives the child about two seconds to leave after
    // SIGTERM. WNOHANG makes waitpid return 0 while it still runs.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // SIGKILL cannot be caught, so the blocking wait that follows ends and reaps the child.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

TempDir::TempDir(const std::string& prefix) {
    // mkdtemp needs the six X at the end and overwrites them in place, so the path is kept in a
    // mutable string and read back afterwards.
    std::string templ = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Drains the pipe before pclose, since a command with much output would block on a full pipe. A
// command that exits with 3 gives 3; one ended by a signal gives -1, as does a failed popen.
// Standard error is not captured.
int run_shell(const std::string& command, std::string* out) {
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = pclose(p);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path support_file(const std::string& name) {
    return fs::path(VRN_SOURCE_DIR) / "tests" / "support" / name;
}

namespace {
// Makes one shell word of any text: it's becomes 'it'\''s', closing the quotes around an escaped
// quote and opening them again. An empty string becomes '' and so still counts as an argument.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
}  // namespace

TestCa TestCa::make(const fs::path& dir, const std::string& ca_name) {
    const std::string cmd = "bash " + quote(support_file("make-test-ca.sh").string()) + " " +
                            quote(dir.string()) + " --ca-name " + quote(ca_name) + " >/dev/null";
    if (run_shell(cmd) != 0) throw std::runtime_error("make-test-ca.sh failed");
    return TestCa{dir};
}

TestCa::Leaf TestCa::issue(const std::string& name,
                           const std::vector<std::string>& extra_args) const {
    std::string cmd = "bash " + quote(support_file("make-test-ca.sh").string()) + " " +
                      quote(dir.string()) + " --name " + quote(name);
    // Each argument is quoted separately, so a value with spaces reaches the script as one word.
    for (const auto& a : extra_args) cmd += " " + quote(a);
    cmd += " >/dev/null";
    if (run_shell(cmd) != 0) throw std::runtime_error("make-test-ca.sh failed for " + name);
    // The paths follow from the name alone and are not checked here: "a" gives a.key, a.pem and
    // a-chain.pem.
    return {dir / (name + ".key"), dir / (name + ".pem"), dir / (name + "-chain.pem")};
}

// A missing or still empty file fails the extraction, and the loop tries again after 10 ms. The
// steady clock keeps changes of the system time from altering the limit.
int wait_for_port_file(const fs::path& file, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("server did not start: no " + file.string());
}

std::string plain_http_request(int port, const std::string& method, const std::string& path,
                               const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        throw std::runtime_error("connect failed");
    }
    std::ostringstream req;
    // HTTP/1.0 without keep-alive has the server close the connection after its answer, and that
    // close is what ends the recv loop below.
    req << method << " " << path
        << " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " << body.size() << "\r\n\r\n"
        << body;
    const std::string r = req.str();
    size_t sent = 0;
    while (sent < r.size()) {
        // send may take only part of the request, hence the offset. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE that would kill the test.
        const ssize_t n = send(fd, r.data() + sent, r.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string resp;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) resp.append(buf, static_cast<size_t>(n));
    close(fd);
    const auto split = resp.find("\r\n\r\n");
    if (split == std::string::npos) throw std::runtime_error("bad control answer");
    // Compares the first 12 characters, so the answer must be HTTP/1.0 with status 200; an
    // HTTP/1.1 status line is refused too.
    if (resp.compare(0, 12, "HTTP/1.0 200") != 0)
        throw std::runtime_error("control request failed: " + resp);
    return resp.substr(split + 4);
}

ReleaseServer::ReleaseServer(const ReleaseServerOptions& o) : plain_(o.plain) {
    const auto port_file = files_.path() / "port";
    const auto control_file = files_.path() / "control-port";
    std::vector<std::string> argv = {"python3",
                                     support_file("release_server.py").string(),
                                     "--root",
                                     o.root.string(),
                                     "--port-file",
                                     port_file.string(),
                                     "--control-port-file",
                                     control_file.string(),
                                     "--lifetime",
                                     std::to_string(o.lifetime_s)};
    if (o.plain) {
        argv.push_back("--plain");
    } else {
        argv.insert(argv.end(), {"--cert", o.chain.string(), "--key", o.key.string()});
        if (!o.tls_versions.empty()) argv.insert(argv.end(), {"--tls-versions", o.tls_versions});
    }
    // The temporary hands its pid over in the move, so its destructor does not stop the new child.
    // Should a wait below throw, the members already built are destroyed and the child is stopped.
    process_ = ChildProcess(argv);
    control_port_ = wait_for_port_file(control_file);
    port_ = wait_for_port_file(port_file);
}

std::string ReleaseServer::url(const std::string& path, const std::string& host) const {
    return (plain_ ? "http://" : "https://") + host + ":" + std::to_string(port_) + path;
}

// Rules and counters go through the separate control port, which is spoken to in plain HTTP even
// when the release port uses TLS.
void ReleaseServer::set_rules(const nlohmann::json& rules) {
    plain_http_request(control_port_, "POST", "/rules", rules.dump());
}

nlohmann::json ReleaseServer::stats() const {
    return nlohmann::json::parse(plain_http_request(control_port_, "GET", "/stats"));
}

NginxServer::NginxServer(const fs::path& root, const TestCa::Leaf& leaf, double lifetime_s) {
    const auto port_file = files_.path() / "port";
    const auto prefix = files_.path() / "prefix";
    fs::create_directories(prefix);
    process_ = ChildProcess({"python3", support_file("nginx_server.py").string(), "--root",
                             root.string(), "--cert", leaf.chain.string(), "--key",
                             leaf.key.string(), "--port-file", port_file.string(), "--prefix",
                             prefix.string(), "--lifetime", std::to_string(lifetime_s)});
    port_ = wait_for_port_file(port_file);
}

std::string NginxServer::url(const std::string& path, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
}

ConnectProxy::ConnectProxy(double lifetime_s) : ConnectProxy({}, lifetime_s, false) {}

ConnectProxy::ConnectProxy(const TestCa::Leaf& tls_leaf, double lifetime_s)
    : ConnectProxy({"--cert", tls_leaf.chain.string(), "--key", tls_leaf.key.string()}, lifetime_s,
                   true) {}

// Returning the constructor call builds the object directly in the caller's place. TempDir can be
// neither copied nor moved, so a named local could not be returned.
ConnectProxy ConnectProxy::redirecting_to(int port, double lifetime_s) {
    return ConnectProxy({"--redirect-port", std::to_string(port)}, lifetime_s, false);
}

ConnectProxy ConnectProxy::refusing(int status, double lifetime_s) {
    return ConnectProxy({"--refuse", std::to_string(status)}, lifetime_s, false);
}

ConnectProxy::ConnectProxy(std::vector<std::string> extra_args, double lifetime_s, bool tls)
    : tls_(tls) {
    const auto port_file = files_.path() / "port";
    std::vector<std::string> argv = {"python3",     support_file("connect_proxy.py").string(),
                                     "--port-file", port_file.string(),
                                     "--lifetime",  std::to_string(lifetime_s)};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    process_ = ChildProcess(argv);
    port_ = wait_for_port_file(port_file);
}

std::string ConnectProxy::url(const std::string& host) const {
    return (tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

nlohmann::json ConnectProxy::stats() const {
    // The counters are read from the proxy's own port with an unencrypted request, which a TLS
    // listener could not answer.
    if (tls_) throw std::runtime_error("the counters are for plain proxies");
    return nlohmann::json::parse(plain_http_request(port_, "GET", "/stats"));
}

int ConnectProxy::tunnels() const { return stats().at("tunnels").get<int>(); }

int ConnectProxy::refusals() const { return stats().at("refused").get<int>(); }

}  // namespace vrn_test_support
