#!/usr/bin/env bash
# The demo: builds a small signed release of the suite with the release builder, checks its
# manifest with the installer's own reader and signature check, and shows the installer's
# build identity. Everything lands in a sandboxed folder under <build>/demo/.
set -euo pipefail
build=${1:-build}
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/input/bin" "$demo/input/docs" "$demo/input/lang" "$demo/keys"

# The suite's demo files.
printf '#!/bin/sh\necho "Selvane demo"\n' > "$demo/input/bin/selvane"
head -c 3000000 /dev/urandom > "$demo/input/bin/selvane-core.dat"
printf 'Selvane user guide\n' > "$demo/input/docs/guide.txt"
printf 'hello = Hallo\n' > "$demo/input/lang/de.ftl"
cat > "$demo/features.txt" <<'FEATURES'
feature core required
name en Selvane core
name de Selvane-Kern
path bin/
feature docs
name en Documentation
name de Dokumentation
requires core
path docs/
feature lang
name en Languages
name de Sprachen
requires core
path lang/
FEATURES

"$build/release_builder" keygen --out "$demo/keys" >/dev/null
"$build/release_builder" build --input "$demo/input" --features "$demo/features.txt" \
  --version 1.0.0 --key "$demo/keys/release.key" --offline "$demo/package" \
  --server "$demo/server" --chunk-size 1048576 >/dev/null
echo "Demo release written to $demo/package (offline) and $demo/server (server tree):"
echo "  $(ls "$demo/package/chunks" -R | grep -c '\.br$') chunk files, manifest $(wc -c < "$demo/package/manifest.json") bytes"
printf 'Manifest check with the installer'"'"'s reader and signature check: '
"$build/release_builder" verify --manifest "$demo/package/manifest.json" \
  --public-key-file "$demo/keys/release.pub"
echo "Installer build identity:"
"$build/varnel-installer" --version-json
