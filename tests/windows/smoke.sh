#!/usr/bin/env bash
# Smoke test of the Windows programs under Wine, in a Wine prefix of its own:
#   smoke.sh <Windows build folder>
# Judged by what the programs leave behind (their output, the installed files, the record,
# the registry's Path, the launched program's note), since a crashed program can exit 0
# under Wine.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
run="$here/../../scripts/wine-run.sh"
box=$build/smoke
rm -rf "$box"
mkdir -p "$box/input/bin" "$box/input/docs" "$box/storage/config"
export VRN_WINE_ROOT=$box/wine
# A Windows path of the same place: Wine's drive Z: is the host's root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() {
  echo "windows_smoke: $*" >&2
  for f in "$box"/*.txt; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}

bash "$run" "$build/varnel-installer.exe" --version-json >"$box/version.txt" 2>&1 ||
  fail "--version-json failed"
grep -q '"version"' "$box/version.txt" || fail "--version-json printed no version"

cp "$build/smoke_launched.exe" "$box/input/bin/varnel.exe"
printf 'core\n' >"$box/input/bin/core.txt"
guide=$'gu\xc3\xadde.txt'
printf 'Guide\n' >"$box/input/docs/$guide"
printf 'feature core required\nname en Core\npath bin/\nfeature docs\nname en Docs\nrequires core\npath docs/\n' \
  >"$box/features.txt"
(cd "$box" && bash "$run" "$build/release_builder.exe" keygen --out keys >"$box/keygen.txt" 2>&1) ||
  fail "keygen failed"
(cd "$box" && bash "$run" "$build/release_builder.exe" build --input input \
  --features features.txt --version 1.0.0 --key keys/release.key --offline package \
  --server server --chunk-size 65536 >"$box/build.txt" 2>&1) || fail "the release build failed"
[ -f "$box/package/manifest.json" ] || fail "no offline package"
printf '{"version": 1, "note": "Smoke test.", "release_public_key": "%s"}\n' \
  "$(tr -d '\r\n' <"$box/keys/release.pub")" >"$box/storage/config/pc_settings.json"

status=0
(cd "$box/package" && VRN_TEST_STORAGE_DIR=$(winpath "$box/storage") \
  VRN_SMOKE_LAUNCHED=$(winpath "$box/launched.out") \
  bash "$run" "$build/varnel-installer.exe" --unattended </dev/null >"$box/install.txt" \
  2>"$box/install-err.txt") || status=$?
[ "$status" -eq 0 ] || fail "the install exited with $status"
grep -q "Installation Complete" "$box/install.txt" || fail "no completion in the output"

installed=$(find "$box/wine/prefix/drive_c/users" -maxdepth 5 -path '*/AppData/Local/Programs/Selvane' -type d | head -n 1)
[ -n "$installed" ] || fail "no installation folder"
[ "$(cat "$installed/bin/core.txt")" = core ] || fail "bin/core.txt is wrong"
[ "$(cat "$installed/docs/$guide")" = Guide ] || fail "the UTF-8 name did not arrive whole"
cmp -s "$installed/bin/varnel.exe" "$build/smoke_launched.exe" || fail "varnel.exe differs"
[ -f "$box/storage/installation.json" ] || fail "no installation record"
grep -q 'Selvane' "$box/storage/installation.json" || fail "the record names no installation folder"
WINEPREFIX=$box/wine/prefix WINEDEBUG=-all HOME=$box/wine/home \
  wine reg query 'HKCU\Environment' /v Path >"$box/path.txt" 2>&1 || fail "no Path value"
grep -qi 'Programs\\Selvane' "$box/path.txt" || fail "the Path value does not name the folder"
for _ in $(seq 1 100); do
  [ -f "$box/launched.out" ] && break
  sleep 0.1
done
[ "$(tr -d '\r' <"$box/launched.out" 2>/dev/null)" = launched ] ||
  fail "the installed program was not launched"
echo "windows_smoke: passed"
