#include "installer/install/install_internal.h"
#include "platform/spawn/spawn.h"

namespace vrn_installer::install {

vrn::Status launch_installed_application(const InstallConfig& config) {
    const fs::path target = resolve_windows_target_path(config.install_dir);
    auto started = vrn::platform::spawn_detached(target, config.install_dir);
    if (!started) {
        return vrn::fail(std::move(started.error())
                             .context("Failed to launch installed app at {}", target.string()));
    }
    return vrn::ok();
}

}  // namespace vrn_installer::install
