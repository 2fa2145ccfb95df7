#!/usr/bin/env bash
# Makes a delay-import library from one of the toolchain's import libraries: the same
# functions, but a program linked with it binds the DLL at the first call into it rather than
# when the program starts. Every function the import library supplies goes into the new one
# (the linker takes only those the program calls); exports without code (data) are left out,
# as a DLL's data cannot be bound late.
#   make-delay-import-lib.sh <import library> <DLL name> <output library>
set -euo pipefail
import_lib=$(realpath "$1")
dll=$2
out=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # A function's member defines its thunk (T <name>) beside its import cell (I __imp_<name>).
  x86_64-w64-mingw32-nm "$import_lib" 2>/dev/null | awk '
    $2 == "T" { code[$3] = 1 }
    $2 == "I" && $3 ~ /^__imp_/ { cell[substr($3, 7)] = 1 }
    END { for (name in cell) if (name in code) print name }' | sort
} >"$work/exports.def"
if [ "$(wc -l <"$work/exports.def")" -le 2 ]; then
  echo "make-delay-import-lib: no function in $import_lib" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
# dlltool writes its temporary files into the working folder, and names the library's own
# symbols after the name it is given (__DELAY_IMPORT_DESCRIPTOR_lib<name>_a).
cd "$work"
lib=$(basename "$out")
x86_64-w64-mingw32-dlltool --input-def exports.def --dllname "$dll" --output-delaylib "$lib"
mv "$lib" "$out"
