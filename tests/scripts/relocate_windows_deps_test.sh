#!/usr/bin/env bash
# scripts/relocate-windows-deps.sh on made-up prefixes copied from another folder, one whose
# pkg-config files name it and one whose pkg-config files are relative to themselves: their
# text files name the copy's folder afterwards (a folder whose name extends the old one's and
# holds a "." and a "&"), relative paths and binary files are untouched, the original too, and
# a second run changes nothing.
#   relocate_windows_deps_test.sh <source tree> <scratch folder>
set -euo pipefail
script=$1/scripts/relocate-windows-deps.sh
scratch=$2
fail() { echo "relocate_windows_deps_test: $*" >&2; exit 1; }
digest() { (cd "$1" && find . -type f -exec sha256sum {} + | sort); }

for layout in absolute relative; do
  rm -rf "$scratch"
  # Characters that mean something to a pattern or its replacement, in both folders.
  old=$scratch/o.d/deps
  new=$scratch/o.d/deps-copy\&1
  mkdir -p "$old/lib/pkgconfig" "$old/lib/cmake/curl" "$old/bin"
  if [ $layout = absolute ]; then
    printf 'prefix=%s\nLibs: -L${prefix}/lib -lz\n' "$old" >"$old/lib/pkgconfig/zlib.pc"
  else
    printf 'prefix=${pcfiledir}/../..\nLibs: -L${prefix}/lib -lz\n' >"$old/lib/pkgconfig/zlib.pc"
    printf '#!/bin/sh\nprefix="%s"\necho "$prefix"\n' "$old" >"$old/bin/curl-config"
  fi
  printf 'set(_libs "%s/lib/libssl.a;%s/lib/libcrypto.a")\n' "$old" "$old" >"$old/lib/cmake/curl/targets.cmake"
  printf '\0\1%s\0' "$old" >"$old/lib/libz.a"
  cp -a "$old" "$new"
  original=$(digest "$old")

  out=$(bash "$script" "$new")
  [ "$out" = "relocate-windows-deps: $new was made in $old; its files now name $new" ] ||
    fail "$layout: said: $out"
  [ "$(cat "$new/lib/cmake/curl/targets.cmake")" = "set(_libs \"$new/lib/libssl.a;$new/lib/libcrypto.a\")" ] ||
    fail "$layout: the CMake file names $(cat "$new/lib/cmake/curl/targets.cmake")"
  if [ $layout = absolute ]; then
    [ "$(head -n 1 "$new/lib/pkgconfig/zlib.pc")" = "prefix=$new" ] || fail "zlib.pc not relocated"
  else
    [ "$(head -n 1 "$new/lib/pkgconfig/zlib.pc")" = 'prefix=${pcfiledir}/../..' ] ||
      fail "the relative zlib.pc was changed"
    [ "$(sed -n 2p "$new/bin/curl-config")" = "prefix=\"$new\"" ] || fail "curl-config not relocated"
  fi
  cmp -s "$old/lib/libz.a" "$new/lib/libz.a" || fail "$layout: a binary file was changed"
  if grep -rqF "$old/" "$new/lib/pkgconfig" "$new/lib/cmake" "$new/bin"; then
    fail "$layout: the old folder is still named"
  fi
  before=$(digest "$new")
  out=$(bash "$script" "$new")
  [ -z "$out" ] || fail "$layout: a second run said: $out"
  [ "$(digest "$new")" = "$before" ] || fail "$layout: a second run changed files"
  [ "$(digest "$old")" = "$original" ] || fail "$layout: the original changed"
done
rm -rf "$scratch"
echo "relocate_windows_deps_test: passed"
