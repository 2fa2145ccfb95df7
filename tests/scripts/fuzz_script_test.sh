#!/usr/bin/env bash
# scripts/fuzz.sh against stand-in fuzz targets: a failing target does not stop the others,
# its whole output is shown, and the run ends non-zero; with every target clean it ends with 0.
# usage: fuzz_script_test.sh <source root> <scratch folder>
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/fuzz"
target() {
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/fuzz/$1"
  chmod +x "$work/fuzz/$1"
}
target fuzz_a_crashes 'for i in $(seq 1 40); do echo "crash detail $i"; done; exit 77'
target fuzz_b_clean 'echo "#100 DONE"; echo "Done 100 runs in 1 second(s)"'
target fuzz_c_clean 'echo "Done 5 runs in 1 second(s)"'

status=0
fail() { echo "FAIL: $*"; status=1; }

out=$(cd "$src" && FUZZ_SECONDS=1 bash scripts/fuzz.sh "$work" 2>&1)
code=$?
[ "$code" -ne 0 ] || fail "a failing target must make the run fail"
for name in fuzz_a_crashes fuzz_b_clean fuzz_c_clean; do
  grep -q "^== $name" <<<"$out" || fail "$name did not run after the failure"
done
for i in $(seq 1 40); do
  grep -qx "crash detail $i" <<<"$out" || fail "line $i of the failing target's output is missing"
done
grep -q "1 of 3 targets failed: fuzz_a_crashes" <<<"$out" || fail "the summary names the failure"

rm "$work/fuzz/fuzz_a_crashes"
out=$(cd "$src" && FUZZ_SECONDS=1 bash scripts/fuzz.sh "$work" 2>&1) || fail "clean targets must pass: $out"
rm -rf "$work"
[ "$status" -eq 0 ] && echo "fuzz.sh: every target runs, failures shown whole, exit status right"
exit "$status"
