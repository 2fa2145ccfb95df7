# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread variant, whose
# libstdc++ has std::thread) and running what was built through Wine.
# VRN_WINDOWS_PREFIX is the static dependency prefix made by scripts/build-windows-deps.sh; it
# is searched before the toolchain's own folder, so Debian's zlib import library for MinGW
# (a DLL's) is never picked.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VRN_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VRN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VRN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VRN_MINGW_TRIPLET}-windres)

if(NOT VRN_WINDOWS_PREFIX AND DEFINED ENV{VRN_WINDOWS_PREFIX})
  set(VRN_WINDOWS_PREFIX $ENV{VRN_WINDOWS_PREFIX})
endif()
# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VRN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${VRN_WINDOWS_PREFIX} /usr/${VRN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only static libraries exist in the prefix; never settle for an import library.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config sees only the prefix: the host's .pc files would otherwise leak in.
if(VRN_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${VRN_WINDOWS_PREFIX}/lib/pkgconfig:${VRN_WINDOWS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Test discovery and CTest run the programs through Wine, in the build folder's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
