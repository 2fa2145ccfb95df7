#!/usr/bin/env bash
# Makes a Windows dependency prefix that was copied from another folder name its own folder.
# Some of the libraries' builds write the folder they were installed to into the prefix's text
# files (CMake package files, config scripts, and pkg-config files unless those were made
# relative to themselves), so a copy (a worktree seeds its prefix by copying another's) would
# otherwise build against the original's headers and libraries, or fail once the original is
# gone or being rebuilt. Binary files are left alone.
#   relocate-windows-deps.sh <prefix>
# The folder it was made in is the first absolute prefix= of bin/curl-config and zlib.pc.
set -euo pipefail
prefix=$(realpath "$1")
old=""
for f in "$prefix/bin/curl-config" "$prefix/lib/pkgconfig/zlib.pc"; do
  [ -f "$f" ] || continue
  line=$(sed -n 's/^prefix="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$f" | head -n 1)
  case $line in /*) old=$line && break ;; esac
done
if [ -z "$old" ]; then
  echo "relocate-windows-deps: neither bin/curl-config nor zlib.pc in $prefix names its folder" >&2
  exit 1
fi
[ "$old" = "$prefix" ] && exit 0
# Both folders as plain text: no character of either path means anything to the rewrite. The
# files that tell the folder it was made in go last (the one asked first, last of all), so a
# rewrite cut short is done again whole at the next run.
markers=("$prefix/lib/pkgconfig/zlib.pc" "$prefix/bin/curl-config")
{
  grep -rlIF -- "$old" "$prefix" | grep -vxF -e "${markers[0]}" -e "${markers[1]}" || true
  grep -lIF -- "$old" "${markers[@]}" 2>/dev/null || true
} | while IFS= read -r f; do
  OLD=$old NEW=$prefix perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' "$f"
done
echo "relocate-windows-deps: $prefix was made in $old; its files now name $prefix"
