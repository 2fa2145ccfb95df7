#!/usr/bin/env bash
# The text mode's own cost on a large installation: `varnel-installer --unattended` installing
# a generated 500 MB offline package, against the engine's test program (engine_driver)
# installing the same package with the same configuration, its event lines going to
# /dev/null. Runs alternate, each in a fresh sandbox; the medians are compared (goal: at most
# 1.05). The data lives in a temporary folder that is removed at the end.
set -euo pipefail
build=$(realpath "${1:-build}")
bin="$build/varnel-installer"
driver="$build/engine_driver"
builder="$build/release_builder"
runs=${RUNS:-5}
size_mb=${SIZE_MB:-500}
for b in "$bin" "$driver" "$builder"; do
  [ -x "$b" ] || { echo "tui_unattended: $b not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vrn-bench-tui-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Five files of random bytes (so compression cannot shrink the work) and a program that
# exits at once, since the unattended run launches it.
mkdir -p "$work/input/bin" "$work/input/data"
printf '#!/bin/sh\nexit 0\n' > "$work/input/bin/varnel"
for i in 1 2 3 4 5; do
  head -c "$((size_mb * 1024 * 1024 / 5))" /dev/urandom > "$work/input/data/part$i.bin"
done
printf 'feature core required\nname en Core\npath bin/\nfeature data\nname en Data\nrequires core\npath data/\n' \
  > "$work/features.txt"
"$builder" keygen --out "$work/keys" >/dev/null
"$builder" build --input "$work/input" --features "$work/features.txt" --version 1.0.0 \
  --key "$work/keys/release.key" --offline "$work/package" --quality 1 >/dev/null
key=$(cat "$work/keys/release.pub")

# A fresh home per run, with the release key in its settings.
sandbox() {
  rm -rf "$work/home"
  mkdir -p "$work/home/storage/config" "$work/home/tmp"
  printf '{"version": 1, "note": "Unsigned default settings (stub).", "release_public_key": "%s"}\n' \
    "$key" > "$work/home/storage/config/pc_settings.json"
}
in_sandbox() {
  local h="$work/home"
  (cd "$work/package" && env -u VRN_TEST_THREADS -u VRN_TEST_TMPDIR HOME="$h" \
    XDG_CONFIG_HOME="$h/.config" XDG_DATA_HOME="$h/.local/share" VRN_TEST_STORAGE_DIR="$h/storage" \
    TMPDIR="$h/tmp" "$@")
  [ -f "$h/storage/installation.json" ] || { echo "tui_unattended: $1 installed nothing" >&2; exit 1; }
}
# Each prints the run's wall time in nanoseconds.
time_tui() {
  sandbox
  local start end
  start=$(date +%s%N)
  in_sandbox "$bin" --unattended </dev/null >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}
time_driver() {
  sandbox
  local h="$work/home"
  # The configuration the unattended run records (the tree's selection is every feature).
  cat > "$work/config.json" <<CONFIG
{"install_dir": "$h/.local/share/Programs/Selvane", "storage_dir": "$h/storage",
 "selected_features": ["core", "data"], "add_to_start_menu": true, "add_desktop_shortcut": true,
 "add_to_path": true, "theme": "auto", "language": "en-us"}
CONFIG
  local start end
  start=$(date +%s%N)
  in_sandbox "$driver" install --config "$work/config.json" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

time_tui >/dev/null  # warm the page cache
tui_times=()
driver_times=()
for ((i = 0; i < runs; i++)); do
  driver_times+=("$(time_driver)")
  tui_times+=("$(time_tui)")
done
tui=$(printf '%s\n' "${tui_times[@]}" | median)
base=$(printf '%s\n' "${driver_times[@]}" | median)
awk -v t="$tui" -v b="$base" -v mb="$size_mb" 'BEGIN {
  printf "varnel-installer --unattended, %d MB offline package: %.2f s (median)\n", mb, t / 1e9
  printf "engine_driver install (baseline), same package:     %.2f s (median)\n", b / 1e9
  printf "ratio: %.3f (goal <= 1.05)\n", t / b
}'
