#!/usr/bin/env bash
# Makes a Windows dependency prefix that was copied from another folder name its own folder.
# The libraries' builds write the folder they were installed to into the prefix's text files
# (pkg-config files, CMake package files, config scripts), so a copy (a worktree seeds its
# prefix by copying another's) would otherwise build against the original's headers and
# libraries, or fail once the original is gone or being rebuilt. Binary files are left alone.
#   relocate-windows-deps.sh <prefix>
# The folder it was built in is read from the prefix of its zlib.pc.
set -euo pipefail
prefix=$(realpath "$1")
pc=$prefix/lib/pkgconfig/zlib.pc
[ -f "$pc" ] || { echo "relocate-windows-deps: no $pc" >&2; exit 1; }
old=$(sed -n 's/^prefix=//p' "$pc" | head -n 1)
[ -n "$old" ] || { echo "relocate-windows-deps: $pc names no prefix" >&2; exit 1; }
[ "$old" = "$prefix" ] && exit 0
case $old in *'|'*) echo "relocate-windows-deps: cannot relocate from $old" >&2; exit 1 ;; esac
grep -rlIF -- "$old" "$prefix" | while IFS= read -r f; do
  sed -i "s|$old|$prefix|g" "$f"
done
echo "relocate-windows-deps: $prefix was made in $old; its files now name $prefix"
