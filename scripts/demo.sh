#!/usr/bin/env bash
# The demo: builds the installer and the release builder (quietly: the build's output is shown
# only when it fails), makes a small signed release of the suite, and installs it unattended
# from its offline package into a sandbox (HOME, the XDG folders and TMPDIR under the demo
# folder), with the release key in the sandbox's settings so the manifest is verified and
# nothing reaches the network. Then it shows what was installed and how to repair and
# uninstall that installation.
#
#   scripts/demo.sh [BUILD_DIR [DEMO_DIR]]     (defaults: build, BUILD_DIR/demo)
#
# VRN_DEMO_PREBUILT=1 skips the build (the tests run the demo against their own build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
demo=$(realpath -m "${2:-$build/demo}")
bin="$build/varnel-installer"
builder="$build/release_builder"

# ---- Build ------------------------------------------------------------------------------------
if [ "${VRN_DEMO_PREBUILT:-}" != 1 ]; then
  mkdir -p "$build"
  log="$build/demo-build.log"
  echo "Building varnel-installer and the release builder (log: $log)..."
  if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build"; } >"$log" 2>&1 ||
     ! cmake --build "$build" -j "$(nproc)" --target varnel-installer release_builder >>"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: the build failed; its output is above" >&2
    exit 1
  fi
fi

# ---- The sandbox ------------------------------------------------------------------------------
rm -rf "$demo"
home="$demo/home"
mkdir -p "$demo/input/bin" "$demo/input/docs" "$demo/input/lang" "$demo/tmp" "$home"
# Outside the test suite's mode, every folder of the installer's comes from these.
unset VRN_TEST_THREADS VRN_TEST_TMPDIR VRN_TEST_STORAGE_DIR VRN_FORCE_STDERR_LOGS
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  TMPDIR="$demo/tmp"
storage="$XDG_CONFIG_HOME/selvaneapp/selvaneapp/data"
install_dir="$XDG_DATA_HOME/Programs/Selvane"
launched="$home/launched.txt"

# ---- The release ------------------------------------------------------------------------------
# The suite's stand-in program notes that it was started, and in which folder.
cat > "$demo/input/bin/varnel" <<'PROGRAM'
#!/bin/sh
echo "Selvane was launched in $(pwd)" >> "$HOME/launched.txt"
PROGRAM
head -c 3000000 /dev/urandom > "$demo/input/bin/selvane-core.dat"
printf 'Selvane user guide\n' > "$demo/input/docs/guide.txt"
printf 'hello = Hallo\n' > "$demo/input/lang/de.ftl"
cat > "$demo/features.txt" <<'FEATURES'
feature core required
name en Selvane core
name de Selvane-Kern
path bin/
feature docs
name en Documentation
name de Dokumentation
requires core
path docs/
feature lang
name en Languages
name de Sprachen
requires core
path lang/
FEATURES
"$builder" keygen --out "$demo/keys" >/dev/null
"$builder" build --input "$demo/input" --features "$demo/features.txt" --version 1.0.0 \
  --key "$demo/keys/release.key" --offline "$demo/package" --server "$demo/server" \
  --chunk-size 1048576 >/dev/null
mkdir -p "$storage/config"
printf '{"version": 1, "note": "Unsigned default settings (stub).", "release_public_key": "%s"}\n' \
  "$(cat "$demo/keys/release.pub")" > "$storage/config/pc_settings.json"

section() { printf '\n\033[1m==== %s\033[0m\n' "$1"; }

section "A signed demo release: three features (one required), offline package and server tree"
echo "  $demo/package: manifest.json and $(find "$demo/package/chunks" -name '*.br' | wc -l) chunk files"
echo "  $demo/server:  the same release as a release server serves it"
echo "  The release key is in the sandbox's settings: $storage/config/pc_settings.json"

section "varnel-installer --unattended < /dev/null   (in the offline package's folder)"
(cd "$demo/package" && "$bin" --unattended </dev/null)

# ---- What it did ------------------------------------------------------------------------------
section "Installed files in $install_dir"
find "$install_dir" -type f -printf '  %P  (%s bytes, mode %m)\n' | sort

section "The installation record: $storage/installation.json"
cat "$storage/installation.json"
echo

for link in "$XDG_CONFIG_HOME/Microsoft/Windows/Start Menu/Programs/Selvane.lnk" \
            "$home/Desktop/Selvane.lnk"; do
  section "Shortcut $link (lnkinfo)"
  lnkinfo "$link" | grep -E 'Local path|Working directory|Relative path|Description' |
    sed 's/^[[:space:]]*/  /' || true
done

section "The PATH entry: $XDG_CONFIG_HOME/environment.d/varnel-installer-path.conf"
cat "$XDG_CONFIG_HOME/environment.d/varnel-installer-path.conf"

section "The launched program wrote: $launched"
for _ in $(seq 50); do [ -s "$launched" ] && break; sleep 0.1; done
cat "$launched"

section "Repair or uninstall this sandboxed installation"
sandbox_env="HOME=$HOME XDG_CONFIG_HOME=$XDG_CONFIG_HOME XDG_DATA_HOME=$XDG_DATA_HOME TMPDIR=$TMPDIR"
echo "  cd $demo/package && env $sandbox_env $bin --no-gui --repair"
echo "  cd $demo/package && env $sandbox_env $bin --no-gui --uninstall"
