#!/usr/bin/env bash
# The window's cost on a private Xvfb: the idle Welcome page over 10 s, and the whole process
# during 10 s of a run. The test helpers need python3-xlib, which only Debian's own Python sees.
set -euo pipefail
build=${1:-build}
py=python3
$py -c 'import Xlib' 2>/dev/null || py=/usr/bin/python3
exec "$py" "$(dirname "$0")/gui_window.py" "$build"
