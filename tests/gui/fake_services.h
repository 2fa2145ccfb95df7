// Stand-ins for what the wizard asks of the engine and the process: scripted manifest loads,
// runs and launches, workers on threads the test can hold back, and an exit that is recorded
// instead of ending the test.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "installer/gui/app/app.h"

namespace gui_test {

namespace gui = vrn_installer::gui;
namespace record = vrn_installer::record;
namespace feature = vrn_installer::feature;
namespace download = vrn_installer::download;
namespace workflow = vrn_installer::workflow;
namespace manifest = vrn_installer::manifest;

// A gate a worker waits at until the test opens it.
class Gate {
  public:
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

inline std::vector<feature::Feature> sample_features() {
    feature::Feature core = feature::Feature::make("core", "Core", 15 * 1024 * 1024);
    core.required = true;
    feature::Feature cli = feature::Feature::make("cli", "Command line", 2 * 1024 * 1024);
    feature::Feature docs = feature::Feature::make("docs", "Documentation", 1000);
    return {std::move(core).with_child(std::move(cli)), std::move(docs)};
}

struct FakeEngine {
    // Manifest loads: `load_error` set makes them fail with it.
    std::optional<vrn::Error> load_error;
    std::vector<feature::Feature> features = sample_features();
    int loads = 0;
    std::vector<std::string> load_languages;

    // Runs: the scripted body; the default sends nothing and succeeds.
    using RunFn = std::function<vrn::Result<record::InstallationRecord>(
        const record::InstallConfig&, const download::ProgressCallback&,
        const download::CancelFlag&)>;
    RunFn run;
    using UninstallFn =
        std::function<vrn::Status(const record::InstallationRecord&,
                                  const download::ProgressCallback&, const download::CancelFlag&)>;
    UninstallFn uninstall;
    std::atomic<int> runs{0};
    std::vector<record::InstallConfig> run_configs;  // written by the workers under `mutex`
    std::mutex mutex;

    // Workers run on threads of their own when `threaded`, else at once inside the frame.
    bool threaded = false;
    std::vector<std::thread> threads;

    std::optional<record::InstallationRecord> record_on_disk;
    vrn::Status launch_result = vrn::ok();
    int launches = 0;
    std::optional<int> exit_code;
    std::optional<std::string> lag;
    // The clock the lag spins on: each read is 100 ms later than the one before.
    int clock_reads = 0;

    ~FakeEngine() { join(); }
    void join() {
        for (auto& t : threads) {
            if (t.joinable()) t.join();
        }
        threads.clear();
    }

    gui::Services services() {
        gui::Services s;
        s.load_manifest =
            [this](std::string_view language) -> vrn::Result<workflow::LoadedRelease> {
            ++loads;
            load_languages.emplace_back(language);
            if (load_error) return vrn::fail(*load_error);
            workflow::LoadedRelease r;
            r.features = features;
            return r;
        };
        s.run_installation =
            [this](const record::InstallConfig& config, const manifest::ReleaseManifest&,
                   const download::ProgressCallback& progress,
                   const download::CancelFlag& cancel) -> vrn::Result<record::InstallationRecord> {
            ++runs;
            {
                std::lock_guard lock(mutex);
                run_configs.push_back(config);
            }
            if (run) return run(config, progress, cancel);
            return record::InstallationRecord{};
        };
        s.run_uninstall = [this](const record::InstallationRecord& r,
                                 const download::ProgressCallback& progress,
                                 const download::CancelFlag& cancel) -> vrn::Status {
            ++runs;
            if (uninstall) return uninstall(r, progress, cancel);
            return vrn::ok();
        };
        s.launch = [this](const record::InstallConfig&) {
            ++launches;
            return launch_result;
        };
        s.load_record = [this]() -> vrn::Result<record::InstallationRecord> {
            if (!record_on_disk) {
                return vrn::Error("No such file or directory (os error 2)")
                    .context("Failed to read installation record from \"/x/installation.json\"");
            }
            return *record_on_disk;
        };
        s.exit_process = [this](int code) { exit_code = code; };
        s.start_worker = [this](std::function<void()> body) {
            // As the real worker: a fault ends only the worker, and its channel closes.
            auto guarded = [body = std::move(body)]() mutable {
                try {
                    body();
                } catch (...) {
                }
                body = nullptr;
            };
            if (threaded) {
                threads.emplace_back(std::move(guarded));
            } else {
                guarded();
            }
        };
        s.simulated_lag_setting = [this] { return lag; };
        s.clock = [this] {
            return std::chrono::steady_clock::time_point{} +
                   std::chrono::milliseconds(100) * clock_reads++;
        };
        s.theme_detector = []() -> vrn::Result<gui::SystemTheme> {
            return gui::SystemTheme::Light;
        };
        return s;
    }
};

inline record::InstallationRecord sample_record(std::string install_dir,
                                                std::vector<std::string> files) {
    record::InstallationRecord r;
    r.config = record::InstallConfig::make(install_dir, "/data/selvane");
    r.config.language = "en-us";
    r.installed_files = std::move(files);
    return r;
}

}  // namespace gui_test
