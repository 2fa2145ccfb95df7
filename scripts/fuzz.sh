#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time (FUZZ_SECONDS each, default 60). Every target
# runs even when an earlier one fails; a failing target's whole output is shown, and the script
# exits non-zero at the end when any failed.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
shopt -s nullglob
failed=()
ran=0
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "tests/fuzz/corpus/${name#fuzz_}" ] && seeds=("tests/fuzz/corpus/${name#fuzz_}")
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$(dirname "$log")"
  echo "== $name (${seconds}s)"
  ran=$((ran + 1))
  if "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$build/fuzz-logs/$name-" \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 3 "$log"
  else
    echo "FAILED: $name (exit $?); its whole output:"
    cat "$log"
    failed+=("$name")
  fi
done
if [ "$ran" -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of $ran targets failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all $ran targets ran clean"
