#!/usr/bin/env bash
# Runs the installer's main job on a demo release in a sandboxed home under build/demo/.
# Until the installation engine exists it shows the build identity.
set -euo pipefail
build=${1:-build}
"$build/varnel-installer" --version-json
