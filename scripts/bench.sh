#!/usr/bin/env bash
# Runs every benchmark program in the build's bench folder; each prints its ratio against a
# baseline measured in the same run.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
status=0
for b in "$build"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
for s in bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
