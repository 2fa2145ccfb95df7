#!/usr/bin/env bash
# Start-up cost: `varnel-installer --version-json` as a whole process against `openssl version`,
# both run the same number of times in interleaved rounds. Prints ours, the peer, the ratio and
# the goal on one line. The goal (at most 1.5) is set for the static Windows executable; this
# Linux build loads about 90 shared libraries before main, so here the ratio is printed only.
set -euo pipefail
build=${1:-build}
bin="$build/varnel-installer"
runs=${RUNS:-50}
rounds=${ROUNDS:-4}
[ -x "$bin" ] || { echo "version_json: $bin not built" >&2; exit 1; }
command -v openssl >/dev/null || { echo "version_json: openssl not installed" >&2; exit 1; }

time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $((end - start))
}

# Warm the page cache for both programs first.
"$bin" --version-json >/dev/null
openssl version >/dev/null
ours=
base=
for ((r = 0; r < rounds; r++)); do
  o=$(time_runs "$bin" --version-json)
  b=$(time_runs openssl version)
  if [ -z "$ours" ] || [ "$o" -lt "$ours" ]; then ours=$o; fi
  if [ -z "$base" ] || [ "$b" -lt "$base" ]; then base=$b; fi
done
awk -v o="$ours" -v b="$base" -v n="$runs" -v r="$rounds" 'BEGIN {
  printf "varnel-installer --version-json: ours %.3f ms per run, openssl version %.3f ms, ratio %.2f (goal <= 1.50 for the static Windows exe; on Linux printed only; best of %d rounds of %d)\n", o / n / 1e6, b / n / 1e6, o / b, r, n
}'
