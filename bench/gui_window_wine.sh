#!/usr/bin/env bash
# The Windows program's window under Wine on a private Xvfb: first frame from process start,
# the idle Welcome page's processor use, and peak memory after every page in 22 languages.
# Needs the Windows build (`make windows`); without one it says so and passes. The helpers need
# python3-xlib, which only Debian's own Python sees.
set -euo pipefail
win=${WINDOWS_BUILD:-build-windows}
if [ ! -f "$win/varnel-installer.exe" ]; then
  echo "gui_window_wine: no Windows build in $win (make windows); skipped"
  exit 0
fi
cmake --build "$win" -j "${JOBS:-4}" --target varnel-installer gui_startup_bench >/dev/null
py=python3
$py -c 'import Xlib' 2>/dev/null || py=/usr/bin/python3
exec "$py" "$(dirname "$0")/gui_window_wine.py" "$win"
