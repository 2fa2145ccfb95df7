// Runs the engine as a front end would, for end-to-end tests: outside test mode, with the
// program's TLS flags. Commands: `load [--language L]`, `install --config FILE`, `repair`,
// `uninstall`, `recover` (only the start every run makes: the lock, the rollback of a killed
// run, the removal of stale run folders). Every progress event is printed on standard output as one
// JSON line; a failure is printed on standard error as the program prints it, with exit code 1.
// `--cancel-at Kind:N` sets the cancellation flag at the N-th event of that kind; SIGUSR1 sets it
// at any moment.
#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "installer/install/install.h"
#include "installer/record/record.h"
#include "installer/workflow/workflow.h"
#include "platform/file/file.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/logging/logging.h"

namespace {

namespace workflow = vrn_installer::workflow;
namespace download = vrn_installer::download;
using download::DownloadEvent;
namespace record = vrn_installer::record;

// Handed to run_installation and run_uninstall_with_progress. `load` and `recover` do not pass it
// on, so setting it changes nothing there.
download::CancelFlag g_cancel = std::make_shared<std::atomic<bool>>(false);
// Taken once so that the signal handler does nothing but an atomic store and never touches the
// shared_ptr. It must stay below g_cancel, which is initialized first, and g_cancel must not be
// reassigned.
std::atomic<bool>* g_cancel_raw = g_cancel.get();

extern "C" void on_usr1(int) { g_cancel_raw->store(true); }

// Indexed by the variant index of an event's value, so the order must follow that of the variant's
// alternatives: index 3 prints as "FileCompleted". The kind given to `--cancel-at` is compared
// with these same names.
constexpr const char* kNames[] = {"Started", "ChunkProgress", "ChunkCached", "FileCompleted",
                                  "Retry",   "FileStarted",   "Completed",   "Cancelled",
                                  "Error",   "Warning"};

nlohmann::json to_json(const download::DownloadEvent& e) {
    nlohmann::json j;
    j["event"] = kNames[e.value.index()];
    // Each `requires` test asks whether the event type has that member, so a key appears only for
    // events that carry the field. A new event type that reuses these member names needs no change
    // here.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (requires { v.count; }) j["count"] = v.count;
            if constexpr (requires { v.hash; }) j["hash"] = v.hash;
            if constexpr (requires { v.bytes; }) j["bytes"] = v.bytes;
            if constexpr (requires { v.current; }) j["current"] = v.current;
            if constexpr (requires { v.total; }) j["total"] = v.total;
            if constexpr (requires { v.chunks; }) j["chunks"] = v.chunks;
            if constexpr (requires { v.size; }) j["size"] = v.size;
            if constexpr (requires { v.message; }) j["message"] = v.message;
            // The two paths are told apart by type because FileCompleted's is converted with
            // string() while FileStarted's is stored as it is.
            if constexpr (std::is_same_v<T, DownloadEvent::FileCompleted>)
                j["path"] = v.path.string();
            if constexpr (std::is_same_v<T, DownloadEvent::FileStarted>) j["path"] = v.path;
        },
        e.value);
    return j;
}

struct Options {
    std::string command;
    std::string language = "en-us";
    std::string config;
    std::string cancel_kind;
    int cancel_at = 0;
};

download::ProgressCallback printer(const Options& o) {
    // The count is held through a pointer, so copies of the callback go on counting together
    // instead of each starting from zero.
    auto seen = std::make_shared<int>(0);
    return download::ProgressCallback([o, seen](download::DownloadEvent e) {
        std::cout << to_json(e).dump() << std::endl;
        // The count moves only for events of the chosen kind, because the tests before it
        // short-circuit. With `Retry:2` the first Retry makes it 1 and the second makes it 2 and
        // sets the flag, after that event's line has been printed.
        if (!o.cancel_kind.empty() && o.cancel_kind == kNames[e.value.index()] &&
            ++*seen == o.cancel_at)
            g_cancel->store(true);
    });
}

vrn::Status run(const Options& o) {
    if (o.command == "load") {
        VRN_TRY(auto loaded, workflow::load_manifest_and_features(o.language));
        std::cout << nlohmann::json{{"loaded", loaded.manifest.files.size()},
                                    {"features", loaded.features.size()}}
                         .dump()
                  << std::endl;
        return vrn::ok();
    }
    // Install takes its configuration from the file, repair from the record of the existing
    // installation. From there both take the same path, and the manifest is loaded in the
    // configuration's language, not in that of `--language`.
    if (o.command == "install" || o.command == "repair") {
        record::InstallConfig config;
        if (o.command == "install") {
            VRN_TRY(std::string text, vrn::platform::read_whole_file(o.config));
            VRN_TRY(config, record::read_install_config(text));
        } else {
            VRN_TRY(auto rec, record::InstallationRecord::load());
            config = rec.config;
        }
        VRN_TRY(auto loaded, workflow::load_manifest_and_features(config.language));
        VRN_TRY(auto rec,
                workflow::run_installation(config, loaded.manifest, printer(o), g_cancel));
        (void)rec;
        return vrn::ok();
    }
    if (o.command == "recover") {
        // Nothing uses the value; it is held until the return and destroyed there.
        VRN_TRY(auto run, vrn_installer::install::begin_exclusive_run());
        return vrn::ok();
    }
    if (o.command == "uninstall") {
        VRN_TRY(auto rec, record::InstallationRecord::load());
        return vrn_installer::install::run_uninstall_with_progress(rec, printer(o), g_cancel);
    }
    return vrn::failf("unknown command {}", o.command);
}

}  // namespace

int main(int argc, char** argv) {
    OPENSSL_init_ssl(0, nullptr);
    // Installed before anything slow, since the default action of SIGUSR1 ends the process. A
    // signal that comes before the run starts leaves the flag set for it.
    std::signal(SIGUSR1, on_usr1);
    std::vector<std::string> args(argv, argv + argc);
    Options o;
    std::vector<std::string> program_args = {args[0]};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` past the value, so the loop does not read it again as an argument. An option
        // at the end of the line gets an empty string.
        auto value = [&] { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--language")
            o.language = value();
        else if (a == "--config")
            o.config = value();
        else if (a == "--cancel-at") {
            // `FileCompleted:3` gives the kind "FileCompleted" and the number 3. The part after
            // the colon must start with a number, or std::stoi throws.
            const std::string v = value();
            const auto colon = v.find(':');
            o.cancel_kind = v.substr(0, colon);
            o.cancel_at = std::stoi(v.substr(colon + 1));
        } else if (a.starts_with("--"))
            program_args.push_back(a);
        else
            o.command = a;
    }
    if (auto st = vrn_utilities::logging::setup_logger("installer", "installer"); !st) {
        std::cerr << vrn::format_error_report(st.error());
        return 1;
    }
    auto settings = vrn_utilities::invocation_settings::apply_command_line_args(program_args);
    // When the settings are refused the command does not run, and their error goes through the
    // same flush and report as a failed run.
    vrn::Status result = settings ? run(o) : vrn::Status(vrn::fail(settings.error()));
    vrn_utilities::logging::flush_logs_for_exit();
    if (!result) {
        std::cerr << vrn::format_error_report(result.error());
        std::cerr.flush();
        return 1;
    }
    return 0;
}
