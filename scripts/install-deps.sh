#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need. Idempotent and
# quiet when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang-16 libclang-rt-16-dev
  libssl-dev openssl libcurl4-openssl-dev libbrotli-dev brotli zlib1g-dev
  libcli11-dev libfmt-dev libhowardhinnant-date-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsimdjson-dev clang-format-16
  python3 curl nginx liblnk-utils gzip time tmux
  libimgui-dev libsdl2-dev libharfbuzz-dev libfreetype-dev
  fonts-noto-core fonts-noto-cjk fonts-firacode fonts-symbola
  xvfb xdotool imagemagick x11-apps python3-xlib libglib2.0-bin gsettings-desktop-schemas
  pango1.0-tools
)
# The Windows build: MinGW-w64 with POSIX threads (its win32-thread variant has no std::thread),
# Wine to run the tests, and what the dependency builds need besides (apt-get source, meson).
packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev meson ninja-build nasm)
# The catalogue tests compare our Fluent reader with the reference implementation, which runs
# on Node.js (npm installs it into the build folder); a machine that has node and npm keeps
# its own.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The Windows dependencies are built from Debian's source packages: give apt the deb-src twin
# of every enabled deb source (same mirrors, suites and components).
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/vrn-deb-src.sources
  [ -f "$list" ] && return 1
  local out="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$list" ] || continue
    out+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
                  sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f")
    out+=$'\n'
  done
  # One-line sources become deb822 stanzas of their own.
  [ -f /etc/apt/sources.list ] && out+=$(awk '$1 == "deb" && $2 !~ /^\[/ {
      comps = $4; for (i = 5; i <= NF; i++) comps = comps " " $i
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n", $2, $3, comps }' \
    /etc/apt/sources.list)
  [ -n "${out//[$'\n ']/}" ] || return 1
  printf '%s\n' "$out" | $sudo tee "$list" >/dev/null
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need_update=""
ensure_deb_src && need_update=1

[ ${#missing[@]} -eq 0 ] && [ -z "$need_update" ] && exit 0
[ ${#missing[@]} -eq 0 ] && { $sudo apt-get update -qq; exit 0; }

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
