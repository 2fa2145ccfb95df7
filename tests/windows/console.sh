#!/usr/bin/env bash
# The Windows program's standard streams under Wine, in a Wine prefix of its own:
#   console.sh <Windows build folder>
# varnel-installer.exe is a windowed program (the test programs and the release builder stay
# console ones); started with its output redirected it writes to the pipe or the file it was
# given; started with no standard streams and no console, an error comes up in a message
# box with the same text (checked on a private Xvfb display when Xvfb and xdotool exist).
set -euo pipefail
build=$(realpath "$1")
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
status=0
bash "$run" "$exe" --no-such-flag 2>&1 >"$box/refused-out.txt" | cat >"$box/refused-pipe.txt" ||
  status=$?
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

# No standard streams at all and no console: the refusal in a message box.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  display=:$((200 + RANDOM % 600))
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
  # wine-run.sh runs Wine without a display: its server (and the desktop it keeps) must end
  # before Wine starts again with one.
  export HOME=$box/wine/home WINEPREFIX=$box/wine/prefix WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -w
  # As Explorer starts it: through the shell, with no standard handles and no console to
  # join. start /wait hands back its exit code.
  DISPLAY=$display timeout 120 wine start /wait /unix "$exe" --no-such-flag \
    </dev/null >/dev/null 2>&1 &
  program=$!
  closed=""
  for _ in $(seq 1 150); do
    for window in $(DISPLAY=$display xdotool search --name '^varnel-installer$' 2>/dev/null); do
      # Its text cannot be read through X; its title can, and Enter closes it.
      DISPLAY=$display xdotool windowfocus --sync "$window" key Return >/dev/null 2>&1 &&
        closed=yes
    done
    [ -n "$closed" ] && break
    sleep 0.2
  done
  [ -n "$closed" ] || fail "no message box came up"
  status=0
  wait "$program" || status=$?
  [ "$status" = 2 ] || fail "the program behind the message box exited with $status"
  wineserver -k || true
fi
echo "windows_console: passed"
