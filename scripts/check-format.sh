#!/usr/bin/env bash
# Checks clang-format on the C++ lines changed since the base: the merge base with main on a
# branch, else (on main itself, as in CI) the first parent of HEAD; FORMAT_BASE overrides it.
# Only changed lines are judged, so files that predate the check need no mass reformatting.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-16
base=${FORMAT_BASE:-}
if [ -z "$base" ]; then
  head=$(git rev-parse HEAD)
  if git rev-parse -q --verify main >/dev/null && [ "$(git merge-base HEAD main)" != "$head" ]; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify 'HEAD^1' >/dev/null; then
    base='HEAD^1'
  else
    echo "check-format: no earlier commit to compare with; nothing checked"
    exit 0
  fi
fi
# A hunk that only removes lines at the top of a file starts at line 0, which the diff
# formatter refuses; it adds no line to judge, so it is dropped.
diff=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.cc' '*.h' '*.hpp' |
  sed '/^@@ [^@]* +0,0 @@/d' | clang-format-diff-16 -p1 -binary "$format")
if [ -n "$diff" ]; then
  echo "check-format: these changed lines are not clang-formatted (fix: git clang-format-16 --binary $format $base):"
  echo "$diff"
  exit 1
fi
echo "check-format: the C++ lines changed since $base are clang-formatted"
