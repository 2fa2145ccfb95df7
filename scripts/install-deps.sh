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
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
