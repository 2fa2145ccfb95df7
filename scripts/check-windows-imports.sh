#!/usr/bin/env bash
# Checks the imports of the Windows programs in a build folder, those bound at start and those
# bound at the first call: each imports only system DLLs, none imports a function that the
# Windows 7 compatibility layer supplies (Windows 7 lacks them, or exports them from another
# module than later versions), and DLLs bound late come through the program's own hook.
#   check-windows-imports.sh <build folder>
set -euo pipefail
build=$1
objdump=x86_64-w64-mingw32-objdump
# The DLLs every supported Windows has in its system folder.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|crypt32|bcrypt|ws2_32|msvcrt|imm32|version|winmm|setupapi|shlwapi|rpcrt4|secur32|iphlpapi|dnsapi|userenv|wldap32|normaliz)\.dll$'
layer_functions='^(CopyFile2|GetCurrentThreadStackLimits|CoTaskMemAlloc|CoTaskMemFree|CoTaskMemRealloc|CoCreateFreeThreadedMarshaler|CoIncrementMTAUsage|CoDecrementMTAUsage|RoGetAgileReference|RoGetActivationFactory|RoActivateInstance|RoInitialize|RoUninitialize|RoOriginateError|RoOriginateErrorW|PathCchStripPrefix|PathCchSkipRoot|GetHostNameW)$'

shopt -s nullglob
programs=("$build"/*.exe "$build"/bench/*.exe)
if [ ${#programs[@]} -eq 0 ]; then
  echo "check-windows-imports: no program in $build" >&2
  exit 1
fi
bad=0
for exe in "${programs[@]}"; do
  dump=$("$objdump" -p "$exe")
  while read -r dll; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "$(basename "$exe"): imports $dll, which is no system DLL"
      bad=1
    fi
  done < <(sed -n 's/^\tDLL Name: //p' <<<"$dump")
  # DLLs bound at the first call (cmake/windows.cmake, vrn_windows_delay_load) are not in the
  # import table: the delay-import libraries' symbols name them, and every import cell, bound
  # at start or late, is an `I __imp_<name>` symbol (the layer's own cells are data).
  symbols=$(x86_64-w64-mingw32-nm "$exe" 2>/dev/null || true)
  if ! grep -qE '^[0-9a-f]* I __imp_' <<<"$symbols"; then
    echo "$(basename "$exe"): has no symbols to read its import cells from (stripped?)"
    bad=1
    continue
  fi
  late=$(sed -n 's/^[0-9a-f]* [A-Za-z] __DELAY_IMPORT_DESCRIPTOR_lib\(.*\)_a$/\1.dll/p' <<<"$symbols")
  for dll in $late; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "$(basename "$exe"): binds $dll late, which is no system DLL"
      bad=1
    fi
  done
  if [ -n "$late" ] && ! grep -qE '^[0-9a-f]+ D __pfnDliNotifyHook2$' <<<"$symbols"; then
    echo "$(basename "$exe"): binds DLLs late without the hook that loads them from the system folder"
    bad=1
  fi
  # The import table's entries ("<address> <hint> <name>" lines under each DLL) and the cells.
  while read -r fn; do
    echo "$(basename "$exe"): imports $fn, which the compatibility layer supplies"
    bad=1
  done < <({
    awk '/^The / { in_dll = 0 } /^\tDLL Name:/ { in_dll = 1; next }
      in_dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $NF }' <<<"$dump"
    sed -n 's/^[0-9a-f]* I __imp_//p' <<<"$symbols"
  } | grep -E "$layer_functions" | sort -u || true)
done
[ $bad -eq 0 ] && echo "check-windows-imports: ${#programs[@]} programs import only system DLLs and none of the layer's functions"
exit $bad
