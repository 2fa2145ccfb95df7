#!/usr/bin/env bash
# Start-up cost: `varnel-installer --version-json` as a whole process against `curl --version`,
# both run the same number of times in this run. Prints both totals and the ratio (goal: at
# most 1.5).
set -euo pipefail
build=${1:-build}
bin="$build/varnel-installer"
runs=${RUNS:-200}
[ -x "$bin" ] || { echo "version_json: $bin not built" >&2; exit 1; }
command -v curl >/dev/null || { echo "version_json: curl not installed" >&2; exit 1; }

time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $((end - start))
}

# Warm the page cache for both programs first.
"$bin" --version-json >/dev/null
curl --version >/dev/null
ours=$(time_runs "$bin" --version-json)
base=$(time_runs curl --version)
awk -v o="$ours" -v b="$base" -v n="$runs" 'BEGIN {
  printf "varnel-installer --version-json: %.3f ms per run\n", o / n / 1e6
  printf "curl --version (baseline):       %.3f ms per run\n", b / n / 1e6
  printf "ratio: %.2f (goal <= 1.50)\n", o / b
}'
