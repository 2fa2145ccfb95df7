#!/usr/bin/env bash
# Runs a Windows program of a build folder under Wine: the emulator that CMake hands to test
# discovery and CTest, and what the scripts use to start the exe.
#   wine-run.sh <program.exe> [args...]
# The Wine prefix is private to the build folder (the one holding CMakeCache.txt above the
# program, or $VRN_WINE_ROOT), made with HOME pointed at a scratch folder first: a new prefix
# links Desktop, Documents and Downloads to $HOME. No Mono or Gecko prompts, no debug output.
#
# A crashed program can exit 0 under Wine, so a GoogleTest run given a --gtest_filter (one case,
# as CTest runs discovered cases, or "*" for a whole program) is judged by the XML report it
# writes, never by its exit code.
set -euo pipefail

program=$(realpath -m "$1")
shift

root=${VRN_WINE_ROOT:-}
if [ -z "$root" ]; then
  d=$(dirname "$program")
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ "$d" = / ] && { echo "wine-run: no build folder above $program" >&2; exit 1; }
  root=$d/wine
fi
mkdir -p "$root/home"
export HOME=$root/home
export WINEPREFIX=$root/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY

# One process makes the prefix; the others wait for it.
if [ ! -f "$WINEPREFIX/.vrn-ready" ]; then
  exec 9>"$root/.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.vrn-ready" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.vrn-ready"
  fi
  flock -u 9
  exec 9>&-
fi

filter=""
list=""
for a in "$@"; do
  case $a in
    --gtest_filter=*) filter=${a#--gtest_filter=} ;;
    --gtest_list_tests) filter="" list=1 && break ;;
    --gtest_output=*) filter="" && break ;;
  esac
done
# With the many test programs a test set discovers and runs at once, a Wine program now and then
# fails at once, with no output and exit code 1 or 53 (seen on fresh and on reused prefixes).
# A test program's listing or run that left nothing behind (no output, no report) is started
# again, twice at most; one that wrote anything is judged as it is, so a test that crashes is
# never run again until it passes. The output goes on as it comes (a test killed for its time
# still shows how far it got). Sets rc to the last run's exit code.
#   run_until_heard <report file, or "" for none> <args...>
run_until_heard() {
  local report=$1
  shift
  for _ in 1 2 3; do
    set +e
    wine "$program" "$@" | tee "$out"
    rc=${PIPESTATUS[0]}
    set -e
    [ -s "$out" ] && return
    [ -n "$report" ] && [ -s "$report" ] && return
  done
  return 0
}
if [ -n "$list" ]; then
  out=$(mktemp "$root/list.XXXXXX")
  trap 'rm -f "$out"' EXIT
  run_until_heard "" "$@"
  exit $rc
fi
[ -z "$filter" ] && exec wine "$program" "$@"

report=$(mktemp "$root/report.XXXXXX")
rm -f "$report"
out=$(mktemp "$root/run.XXXXXX")
trap 'rm -f "$report.xml" "$out"' EXIT
# Wine's drive Z: is the host's root.
run_until_heard "$report.xml" "$@" "--gtest_output=xml:Z:${report//\//\\}.xml"
if [ ! -s "$report.xml" ]; then
  echo "wine-run: $filter wrote no test report (exit code $rc): it crashed or was killed" >&2
  exit 1
fi
if ! grep -q '<testcase ' "$report.xml"; then
  echo "wine-run: $filter ran no test" >&2
  exit 1
fi
grep -q '<failure' "$report.xml" && exit 1
exit $rc
