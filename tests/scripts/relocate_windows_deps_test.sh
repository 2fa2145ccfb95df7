#!/usr/bin/env bash
# scripts/relocate-windows-deps.sh on a made-up prefix copied from another folder: its text
# files name the copy's folder afterwards (a folder whose name extends the old one's
# included), binary files are untouched, and a second run changes nothing.
#   relocate_windows_deps_test.sh <source tree> <scratch folder>
set -euo pipefail
script=$1/scripts/relocate-windows-deps.sh
scratch=$2
rm -rf "$scratch"
old=$scratch/old/deps
new=$scratch/old/deps-copy
mkdir -p "$old/lib/pkgconfig" "$old/lib/cmake/curl" "$old/bin"
printf 'prefix=%s\nlibdir=${prefix}/lib\nLibs: -L${libdir} -lz\n' "$old" >"$old/lib/pkgconfig/zlib.pc"
printf 'set(_libs "%s/lib/libssl.a;%s/lib/libcrypto.a")\n' "$old" "$old" >"$old/lib/cmake/curl/targets.cmake"
printf 'prefix=%s\n' "$old" >"$old/bin/curl-config"
printf '\0\1%s\0' "$old" >"$old/lib/libz.a"
cp -a "$old" "$new"
fail() { echo "relocate_windows_deps_test: $*" >&2; exit 1; }

out=$(bash "$script" "$new")
[ "$out" = "relocate-windows-deps: $new was made in $old; its files now name $new" ] || fail "said: $out"
[ "$(head -n 1 "$new/lib/pkgconfig/zlib.pc")" = "prefix=$new" ] || fail "zlib.pc not relocated"
[ "$(cat "$new/lib/cmake/curl/targets.cmake")" = "set(_libs \"$new/lib/libssl.a;$new/lib/libcrypto.a\")" ] ||
  fail "the CMake file not relocated: $(cat "$new/lib/cmake/curl/targets.cmake")"
[ "$(cat "$new/bin/curl-config")" = "prefix=$new" ] || fail "curl-config not relocated"
cmp -s "$old/lib/libz.a" "$new/lib/libz.a" || fail "a binary file was changed"
grep -rqF "$old/" "$new/lib/pkgconfig" "$new/lib/cmake" "$new/bin" && fail "the old folder is still named"
before=$(cd "$new" && find . -type f -exec sha256sum {} + | sort)
out=$(bash "$script" "$new")
[ -z "$out" ] || fail "a second run said: $out"
[ "$(cd "$new" && find . -type f -exec sha256sum {} + | sort)" = "$before" ] || fail "a second run changed files"
# The original is untouched.
[ "$(head -n 1 "$old/lib/pkgconfig/zlib.pc")" = "prefix=$old" ] || fail "the original changed"
rm -rf "$scratch"
echo "relocate_windows_deps_test: passed"
