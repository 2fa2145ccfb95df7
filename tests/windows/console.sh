#!/usr/bin/env bash
# The Windows program's standard streams under Wine, in a Wine prefix of its own:
#   console.sh <Windows build folder> "<the DLLs bound late, by name: user32 shell32 ...>"
# varnel-installer.exe is a windowed program (the test programs and the release builder stay
# console ones); started with its output redirected it writes to the pipe or the file it was
# given; started with no standard streams and no console, an error comes up in a message
# box with the same text and --version in one of its own (checked on a private Xvfb display);
# started from a terminal with no standard streams of its own, it writes into that terminal's
# console; the window outlives the terminal's Ctrl+C; a fault ends the program at once, with
# no message box. The Wine prefix is removed when every check passed.
set -euo pipefail
build=$(realpath "$1")
late_dlls=${2:?the DLLs bound late are not named}
here=$(dirname "$(realpath "$0")")
run="$here/../../scripts/wine-run.sh"
box=$build/console-test
rm -rf "$box"
mkdir -p "$box/storage"
export VRN_WINE_ROOT=$box/wine
exe=$build/varnel-installer.exe
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() {
  echo "windows_console: $*" >&2
  for f in "$box"/*.txt; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}

subsystem() { x86_64-w64-mingw32-objdump -p "$1" | awk '$1 == "Subsystem" { print $2 }'; }
[ "$(subsystem "$exe")" = 00000002 ] || fail "varnel-installer.exe is not a windowed program"
[ "$(subsystem "$build/release_builder.exe")" = 00000003 ] ||
  fail "release_builder.exe is not a console program"
# One test program without the window's libraries and one with them (SDL's link flags ask for
# a windowed program).
for t in error_test picker_paths_test; do
  [ "$(subsystem "$build/$t.exe")" = 00000003 ] || fail "$t.exe is not a console program"
done

# --version-json through a pipe and into a file: the same seven lines, exit code 0.
bash "$run" "$exe" --version-json 2>"$box/version-err.txt" | cat >"$box/version-pipe.txt" ||
  fail "--version-json through a pipe failed"
bash "$run" "$exe" --version-json >"$box/version-file.txt" 2>>"$box/version-err.txt" ||
  fail "--version-json into a file failed"
[ "$(grep -c '' "$box/version-file.txt")" = 7 ] || fail "--version-json did not print seven lines"
grep -q '"version"' "$box/version-file.txt" || fail "--version-json printed no version"
cmp -s "$box/version-pipe.txt" "$box/version-file.txt" || fail "the pipe and the file differ"
[ ! -s "$box/version-err.txt" ] || fail "--version-json wrote to standard error"

# A refused command line (exit code 2) and an error of the entry (exit code 1), their
# standard error through a pipe and into a file.
set +e
bash "$run" "$exe" --no-such-flag 2>&1 >"$box/refused-out.txt" | cat >"$box/refused-pipe.txt"
status=${PIPESTATUS[0]}
set -e
[ "$status" = 2 ] || fail "a refused command line through a pipe exited with $status"
status=0
bash "$run" "$exe" --no-such-flag >>"$box/refused-out.txt" 2>"$box/refused-file.txt" || status=$?
[ "$status" = 2 ] || fail "a refused command line exited with $status"
grep -q -- '--no-such-flag' "$box/refused-file.txt" || fail "the refusal is not in the file"
cmp -s "$box/refused-pipe.txt" "$box/refused-file.txt" || fail "the refusal differs in the pipe"
[ ! -s "$box/refused-out.txt" ] || fail "the refusal went to standard output"

status=0
VRN_TEST_STORAGE_DIR=$(winpath "$box/storage") bash "$run" "$exe" --repair --uninstall \
  </dev/null >"$box/conflict-out.txt" 2>"$box/conflict-err.txt" || status=$?
[ "$status" = 1 ] || fail "--repair --uninstall exited with $status"
grep -q -- '^Error: --repair and --uninstall cannot be used together' "$box/conflict-err.txt" ||
  fail "the conflict error is not on standard error"

# The rest needs a display (Wine reads no screen of a console without a window): a private
# Xvfb on a display number of its own choosing.
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$box/display.txt" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do
  grep -q '^[0-9][0-9]*$' "$box/display.txt" 2>/dev/null && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$box/display.txt" || fail "Xvfb did not start"
display=:$(cat "$box/display.txt")
# wine-run.sh runs Wine without a display: its server (and the desktop it keeps) must end
# before Wine starts again with one.
export HOME=$box/wine/home WINEPREFIX=$box/wine/prefix WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
wineserver -w
export DISPLAY=$display
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT

# --version-json starts with Windows' core DLLs only: the window's, the shell's and the
# certificate store's DLLs are bound at their first call (under Wine user32 alone starts a
# scan of the host's fonts).
# Wine's trace names each line's process first; Wine's own services may start beside it.
WINEDEBUG=+pid,+loaddll timeout 120 wine "$exe" --version-json >"$box/late-out.txt" \
  2>"$box/late-trace.txt" || fail "--version-json with Wine's trace of loaded DLLs failed"
grep -q '"version"' "$box/late-out.txt" || fail "--version-json printed no version"
pid=$(grep -a 'Loaded L".*\\varnel-installer\.exe"' "$box/late-trace.txt" | cut -d: -f1 | head -n 1)
[ -n "$pid" ] || fail "no trace of the DLLs the program loaded"
grep -a "^$pid:" "$box/late-trace.txt" >"$box/late-own.txt" || true
grep -aq 'Loaded L".*\\kernel32\.dll"' "$box/late-own.txt" || fail "no trace of kernel32.dll"
late=${late_dlls// /|}
started=$(grep -aoiE "\\\\($late)\\.dll\"" "$box/late-own.txt" | sort -u | tr '\n' ' ' || true)
[ -z "$started" ] || fail "--version-json started DLLs it does not use: $started"

# A DLL bound late comes from the system folder, never from the program's own: with a
# shell32.dll planted beside a copy of the installer (and Wine told to prefer such a file to
# its own), an uninstall, which asks the shell for known folders, runs on the system's
# shell32; a program importing shell32 at start from the same folder takes the planted one.
mkdir -p "$box/planted"
cp "$exe" "$build/fault_exit.exe" "$box/planted/"
cp "$build/planted.dll" "$box/planted/shell32.dll"
status=0
WINEDLLOVERRIDES="mscoree,mshtml=;shell32=n,b" WINEDEBUG=+loaddll \
  VRN_TEST_STORAGE_DIR=$(winpath "$box/storage") timeout 120 \
  wine "$box/planted/varnel-installer.exe" --uninstall --unattended </dev/null \
  >"$box/planted-out.txt" 2>"$box/planted-trace.txt" || status=$?
[ "$status" != 86 ] || fail "the installer loaded the planted shell32.dll"
grep -aqiF 'Loaded L"C:\\windows\\system32\\shell32.dll"' "$box/planted-trace.txt" ||
  fail "the uninstall did not load the system's shell32.dll"
status=0
WINEDLLOVERRIDES="mscoree,mshtml=;shell32=n,b" timeout 120 wine "$box/planted/fault_exit.exe" \
  </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 86 ] || fail "a program importing shell32 at start did not take the planted one ($status)"

# Started from a terminal without standard handles of its own (as a windowed program is): it
# joins the terminal's console and writes there.
status=0
timeout 120 wine "$build/console_screen.exe" "$(winpath "$exe")" --version-json \
  >"$box/screen.txt" 2>"$box/screen-err.txt" || status=$?
[ "$status" = 0 ] || fail "--version-json in the terminal's console exited with $status"
grep -q '^ *"version": ' "$box/screen.txt" || fail "--version-json did not reach the console"
grep -q '^}$' "$box/screen.txt" || fail "--version-json reached the console only in part"

# Starts the command with no standard handles and no console, as Explorer does, through the
# shell (start /wait hands back its exit code); Wine's trace of message boxes goes to
# $box/<name>-trace.txt. Each message box that comes up is closed with Enter. Sets `status`.
without_console() {
  local name=$1
  shift
  WINEDEBUG=trace+msgbox timeout 120 wine start /wait /unix "$@" </dev/null >/dev/null \
    2>"$box/$name-trace.txt" &
  local program=$!
  while kill -0 $program 2>/dev/null; do
    for window in $(xdotool search --name '^(varnel-installer|fault_exit)$' 2>/dev/null); do
      xdotool windowfocus --sync "$window" key Return >/dev/null 2>&1 || true
    done
    sleep 0.2
  done
  status=0
  wait "$program" || status=$?
}
# The texts of the message boxes that came up, in order (Wine traces each box's text).
box_texts() { grep -a 'trace:msgbox:MSGBOX_OnInit' "$box/$1-trace.txt" || true; }

# The refusal in one message box with the refusal's text.
without_console refused "$exe" --no-such-flag
[ "$status" = 2 ] || fail "the program behind the message box exited with $status"
box_texts refused >"$box/refused-boxes.txt"
[ "$(grep -c '' "$box/refused-boxes.txt")" = 1 ] || fail "not one message box for the refusal"
grep -q "unexpected argument\|not expected: --no-such-flag" "$box/refused-boxes.txt" ||
  fail "the message box does not show the refusal"

# --version: its line in one message box, exit code 0; no box for the empty error text.
without_console version "$exe" --version
[ "$status" = 0 ] || fail "--version without a console exited with $status"
box_texts version >"$box/version-boxes.txt"
[ "$(grep -c '' "$box/version-boxes.txt")" = 1 ] || fail "not one message box for --version"
grep -q 'varnel-installer [^ ]* (build ' "$box/version-boxes.txt" ||
  fail "the message box does not show the version"

# A fault ends the process at once with code 101: no message box that would keep its
# threads running while it waits.
without_console fault "$build/fault_exit.exe"
[ "$status" = 101 ] || fail "the faulted program exited with $status"
[ -z "$(box_texts fault)" ] || fail "a fault brought up a message box"

# The window, started from a terminal, outlives the terminal's Ctrl+C (console_ctrl_c sends
# it once the window is up), then ends through its own close path when asked to close.
trigger=$box/ctrl-c
VRN_TEST_STORAGE_DIR=$(winpath "$box/storage") timeout 120 wine "$build/console_ctrl_c.exe" \
  "$(winpath "$trigger")" "$(winpath "$exe")" </dev/null >"$box/window-out.txt" \
  2>"$box/window-err.txt" &
helper=$!
up=""
for _ in $(seq 1 300); do
  [ -n "$(xdotool search --name 'Selvane' 2>/dev/null)" ] && up=yes && break
  kill -0 $helper 2>/dev/null || break
  sleep 0.2
done
[ -n "$up" ] || fail "the window did not come up"
touch "$trigger"
# The default handling ends the process within about two seconds of the event.
for _ in $(seq 1 50); do
  kill -0 $helper 2>/dev/null || fail "the window ended on the terminal's Ctrl+C"
  sleep 0.1
done
wine taskkill /im varnel-installer.exe >/dev/null 2>&1 || true
status=0
wait "$helper" || status=$?
[ "$status" = 0 ] || fail "the window closed after Ctrl+C exited with $status"

wineserver -k || true
kill $xvfb 2>/dev/null || true
trap - EXIT
rm -rf "$box"
echo "windows_console: passed"
