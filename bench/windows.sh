#!/usr/bin/env bash
# The Windows program under Wine, when the Windows build exists (`make windows`); each row on one
# line with ours, the peer, the ratio with its range over interleaved rounds, and the goal:
#  - start-up: `varnel-installer.exe --version-json` against a static hello-world program built
#    by the same toolchain with the same link, both in the same Wine prefix, and against that
#    program importing the same system DLLs (what Wine's loader costs before main);
#  - an offline install of a ~2 GB package (engine_bench's first row) under Wine against the
#    Linux build installing the same package (Wine's file layer is the peer's);
#  - the size of the exe, as built and stripped.
#   windows.sh <Linux build folder>   (the Windows build: $WINDOWS_BUILD, else build-windows)
# Scratch data (the package, the installations, the install bench's Wine prefix) lives in one
# folder under /tmp that is deleted at the end.
set -euo pipefail
build=$(realpath "${1:-build}")
win=$(realpath -m "${WINDOWS_BUILD:-build-windows}")
here=$(cd "$(dirname "$0")/.." && pwd)
run="$here/scripts/wine-run.sh"
exe=$win/varnel-installer.exe
runs=${RUNS:-20}
rounds=${ROUNDS:-5}
install_rounds=${INSTALL_ROUNDS:-3}
mib=${PACKAGE_MIB:-2048}
if [ ! -f "$exe" ]; then
  echo "windows: no Windows build in $win (make windows); skipped"
  exit 0
fi
cmake --build "$win" -j "${JOBS:-4}" --target varnel-installer hello_world import_floor >/dev/null
hello=$win/bench/hello_world.exe
floor=$win/bench/import_floor.exe
# The DLLs a program imports: those bound at start, then those bound at the first call.
imports() {
  {
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name/ { print tolower($3) }'
    x86_64-w64-mingw32-nm "$1" | sed -n 's/.* __DELAY_IMPORT_DESCRIPTOR_lib\(.*\)_a$/\1.dll late/p'
  } | sort
}

# "ratio R (lo-hi over N rounds)" of two lists of per-round times (ours first), the best of
# each against the other.
ratio_text() {
  awk -v o="$1" -v p="$2" 'BEGIN {
    n = split(o, a, " "); split(p, b, " ")
    lo = 1e100; hi = 0; bo = 1e100; bp = 1e100
    for (i = 1; i <= n; i++) {
      r = a[i] / b[i]; if (r < lo) lo = r; if (r > hi) hi = r
      if (a[i] < bo) bo = a[i]; if (b[i] < bp) bp = b[i]
    }
    printf "ratio %.2f (%.2f-%.2f over %d rounds)", bo / bp, lo, hi, n
  }'
}
best() { tr ' ' '\n' <<<"$1" | sort -g | head -n 1; }
now() { date +%s%N; }

# --- start-up, in the Windows build's own prefix --------------------------------------------
bash "$run" "$exe" --version-json >/dev/null
bash "$run" "$hello" >/dev/null
bash "$run" "$floor" >/dev/null
# The prefix wine-run.sh made above.
wine_root=${VRN_WINE_ROOT:-$win/wine}
export HOME=$wine_root/home WINEPREFIX=$wine_root/prefix WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
time_runs() {
  local start i
  start=$(now)
  for ((i = 0; i < runs; i++)); do
    wine "$@" >/dev/null || { echo "windows: $* failed under Wine" >&2 && return 1; }
  done
  echo $(($(now) - start))
}
ours=()
peer=()
dlls=()
for ((r = 0; r < rounds; r++)); do
  ours+=("$(time_runs "$exe" --version-json)")
  peer+=("$(time_runs "$hello")")
  dlls+=("$(time_runs "$floor")")
done
o=$(best "${ours[*]}")
p=$(best "${peer[*]}")
f=$(best "${dlls[*]}")
ratio=$(ratio_text "${ours[*]}" "${peer[*]}")
awk -v o="$o" -v p="$p" -v n="$runs" -v ratio="$ratio" 'BEGIN {
  printf "varnel-installer.exe --version-json under Wine: ours %.1f ms per run, static hello-world %.1f ms, %s, %d runs a round (goal <= 1.20)%s\n", o / n / 1e6, p / n / 1e6, ratio, n, (o <= 1.2 * p ? "" : "  ABOVE GOAL")
}'
# What of that is Wine attaching the system DLLs the program imports, and what is our own.
same=" (the same $(imports "$exe" | wc -l) DLLs)"
[ "$(imports "$exe")" = "$(imports "$floor")" ] || same=" (NOT the same DLLs: update bench/import_floor.cpp)"
ratio=$(ratio_text "${ours[*]}" "${dlls[*]}")
awk -v o="$o" -v f="$f" -v n="$runs" -v ratio="$ratio" -v same="$same" 'BEGIN {
  printf "varnel-installer.exe --version-json under Wine: ours %.1f ms per run, hello-world importing the system DLLs ours imports%s %.1f ms, %s (no goal: our own start-up work over the loader'"'"'s floor)\n", o / n / 1e6, same, f / n / 1e6, ratio
}'

# --- size --------------------------------------------------------------------------------------
scratch=$(mktemp -d /tmp/vrn-windows-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
x86_64-w64-mingw32-strip -o "$scratch/stripped.exe" "$exe"
awk -v b="$(stat -c %s "$exe")" -v s="$(stat -c %s "$scratch/stripped.exe")" 'BEGIN {
  printf "varnel-installer.exe size: %.1f MB as built, %.1f MB stripped (no goal)\n", b / 1e6, s / 1e6
}'
rm -f "$scratch/stripped.exe"

# --- offline install under Wine against the Linux build ---------------------------------------
if [ ! -x "$build/bench/engine_bench" ] || [ ! -x "$build/varnel-installer" ]; then
  echo "windows: $build has no engine_bench or varnel-installer; install row skipped"
  exit 0
fi
"$build/bench/engine_bench" --package "$scratch" "$mib"
key=$(tr -d '\r\n' <"$scratch/release.pub")
export VRN_WINE_ROOT=$scratch/wine
unset HOME WINEPREFIX
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Each run gets fresh folders: the engine's (home, XDG, storage with the release key) for the
# Linux build; for the Windows one its storage and, in the prefix, no earlier installation.
fresh() {
  rm -rf "$scratch/linux" "$scratch/storage"
  find "$scratch/wine/prefix/drive_c/users" -maxdepth 5 -path '*/AppData/Local/Programs/*' \
    -prune -exec rm -rf {} + 2>/dev/null || true
  mkdir -p "$scratch/linux/home/.config" "$scratch/linux/home/.local/share" \
    "$scratch/linux/storage/config" "$scratch/linux/tmp" "$scratch/storage/config"
  for d in "$scratch/linux/storage" "$scratch/storage"; do
    printf '{"version": 1, "note": "windows bench", "release_public_key": "%s"}\n' "$key" \
      >"$d/config/pc_settings.json"
  done
  sync
}
install_linux() {
  (cd "$scratch/package" && HOME=$scratch/linux/home XDG_CONFIG_HOME=$scratch/linux/home/.config \
    XDG_DATA_HOME=$scratch/linux/home/.local/share VRN_TEST_STORAGE_DIR=$scratch/linux/storage \
    TMPDIR=$scratch/linux/tmp "$build/varnel-installer" --unattended </dev/null >"$scratch/linux.out" 2>&1)
  grep -q "Installation Complete" "$scratch/linux.out"
}
install_windows() {
  (cd "$scratch/package" && VRN_TEST_STORAGE_DIR=$(winpath "$scratch/storage") \
    bash "$run" "$exe" --unattended </dev/null >"$scratch/windows.out" 2>&1)
  grep -q "Installation Complete" "$scratch/windows.out"
}
timed() {
  local start
  start=$(now)
  "$@" || { echo "windows: $1 failed:" >&2; tail -n 5 "$scratch"/*.out >&2; exit 1; }
  echo $(($(now) - start))
}
fresh
bash "$run" "$exe" --version-json >/dev/null  # the prefix is made before any timing
ours=()
peer=()
for ((r = 0; r < install_rounds; r++)); do
  fresh
  ours+=("$(timed install_windows)")
  fresh
  peer+=("$(timed install_linux)")
done
fresh
bytes=$(du -sb "$scratch/package" | cut -f1)
o=$(best "${ours[*]}")
p=$(best "${peer[*]}")
ratio=$(ratio_text "${ours[*]}" "${peer[*]}")
awk -v o="$o" -v p="$p" -v mib="$mib" -v pkg="$bytes" -v ratio="$ratio" 'BEGIN {
  printf "offline install of %.0f MB (package %.0f MB) under Wine: ours %.3f s, the Linux build %.3f s, %s (no goal: Wine'"'"'s file layer is the peer'"'"'s)\n", mib * 1048576 / 1e6, pkg / 1e6, o / 1e9, p / 1e9, ratio
}'
