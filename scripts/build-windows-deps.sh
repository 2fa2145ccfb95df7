#!/usr/bin/env bash
# Builds every library the Windows program links, for x86_64-w64-mingw32, from Debian's own
# source packages (the versions the Linux build uses), into one static prefix.
#   build-windows-deps.sh <prefix> [jobs]
# The prefix is reused while its key (this script, the toolchain file, the compiler's version
# and the source versions) is unchanged; the key is kept beside it in <prefix>.key. Build trees
# are deleted afterwards. Needs the deb-src lines that scripts/install-deps.sh adds.
set -euo pipefail

prefix=$(realpath -m "$1")
jobs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/windows-toolchain.cmake
host=x86_64-w64-mingw32
work=$prefix.work
keyfile=$prefix.key

# Source package and the binary package of the Linux build whose version it must match.
sources=(
  zlib:zlib1g-dev brotli:libbrotli-dev openssl:libssl-dev curl:libcurl4-openssl-dev
  fmtlib:libfmt-dev cli11:libcli11-dev howardhinnant-date:libhowardhinnant-date-dev
  nlohmann-json3:nlohmann-json3-dev googletest:libgtest-dev libsdl2:libsdl2-dev
  freetype:libfreetype-dev harfbuzz:libharfbuzz-dev libstb:libstb-dev imgui:libimgui-dev
  icu:libicu-dev
)

# The version to build: the one installed for the Linux build; when the archive no longer
# carries its source (a newer point release replaced it), the newest source it has.
source_version() {
  local src=$1 bin=$2 installed available
  installed=$(dpkg-query -W -f='${source:Version}' "$bin" 2>/dev/null || true)
  available=$(apt-cache showsrc "$src" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -uV)
  if [ -z "$available" ]; then
    echo "build-windows-deps: no source package $src (deb-src lines missing? run scripts/install-deps.sh)" >&2
    exit 1
  fi
  if [ -n "$installed" ] && grep -qxF "$installed" <<<"$available"; then
    echo "$installed"
  else
    [ -n "$installed" ] && echo "build-windows-deps: $src $installed has no source in the archive; using the newest" >&2
    tail -n 1 <<<"$available"
  fi
}

declare -A version
key_text=$(cat "$0" "$toolchain"; $host-g++-posix --version | head -n 1)
for entry in "${sources[@]}"; do
  src=${entry%%:*}
  version[$src]=$(source_version "$src" "${entry#*:}")
  key_text+=$'\n'"$src=${version[$src]}"
done
key=$(sha256sum <<<"$key_text" | cut -d' ' -f1)
if [ -f "$keyfile" ] && [ "$(cat "$keyfile")" = "$key" ] && [ -d "$prefix" ]; then
  exit 0
fi

echo "build-windows-deps: building the Windows libraries into $prefix"
start=$SECONDS
rm -rf "$prefix" "$work" "$keyfile"
mkdir -p "$prefix" "$work"
cd "$work"

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib RC=$host-windres
export WINDRES=$host-windres STRIP=$host-strip
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR
log=$work/log

# Runs one build step quietly (in a subshell that stops at its first failing command); on
# failure shows the end of its output.
step() {
  local name=$1 t=$SECONDS rc
  shift
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "build-windows-deps: $name failed:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  echo "build-windows-deps: $name ($((SECONDS - t)) s)"
}

# Unpacks a source package (with Debian's patches) into the work folder; prints its folder.
fetch() {
  local src=$1
  apt-get source -qq --only-source "$src=${version[$src]}" >&2
  local d
  d=$(find "$work" -maxdepth 1 -type d -name "$src-[0-9]*" | head -n 1)
  [ -n "$d" ]
  echo "$d"
}

cmake_build() {
  local dir=$1
  shift
  cmake -S "$dir" -B "$dir/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVRN_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" &&
    cmake --build "$dir/_build" -j "$jobs" && cmake --install "$dir/_build"
}

# Only zlib's static library: its DLL's resource file is not in Debian's source.
build_zlib() {
  local d
  d=$(fetch zlib)
  cmake -S "$d" -B "$d/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$d/_build" -j "$jobs" --target zlibstatic
  install -d "$prefix/include" "$prefix/lib/pkgconfig"
  install -m 644 "$d/zlib.h" "$d/_build/zconf.h" "$prefix/include/"
  install -m 644 "$d/_build/libzlibstatic.a" "$prefix/lib/libz.a"
  install -m 644 "$d/_build/zlib.pc" "$prefix/lib/pkgconfig/"
}

# Brotli always builds its DLLs beside the static libraries: keep the static ones under the
# plain names that its .pc files use.
build_brotli() {
  local d lib
  d=$(fetch brotli)
  cmake_build "$d" -DBROTLI_DISABLE_TESTS=ON || return 1
  rm -f "$prefix"/bin/libbrotli*.dll "$prefix"/lib/libbrotli*.dll.a
  for lib in common dec enc; do
    mv "$prefix/lib/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a"
  done
}

build_openssl() {
  local d
  d=$(fetch openssl)
  (cd "$d" && CC=gcc-posix AR=ar RANLIB=ranlib RC=windres ./Configure mingw64 \
    --cross-compile-prefix=$host- --prefix="$prefix" --libdir=lib no-shared no-tests &&
    make -j "$jobs" build_libs && make install_dev)
}

# curl names brotlicommon before brotlidec, which a static link cannot resolve.
build_curl() {
  local d
  d=$(fetch curl)
  sed -i 's/set(BROTLI_LIBRARIES ${BROTLICOMMON_LIBRARY} ${BROTLIDEC_LIBRARY})/set(BROTLI_LIBRARIES ${BROTLIDEC_LIBRARY} ${BROTLICOMMON_LIBRARY})/' \
    "$d/CMake/FindBrotli.cmake"
  cmake_build "$d" -DCURL_USE_OPENSSL=ON -DCURL_BROTLI=ON -DCURL_ZLIB=ON -DBUILD_CURL_EXE=OFF \
    -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_MANUAL=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none -DENABLE_UNICODE=ON
}

build_headers_and_small() {
  local d
  d=$(fetch fmtlib) && cmake_build "$d" -DFMT_TEST=OFF -DFMT_DOC=OFF || return 1
  d=$(fetch cli11) && cmake_build "$d" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF \
    -DCLI11_BUILD_DOCS=OFF || return 1
  d=$(fetch howardhinnant-date) && cmake_build "$d" -DBUILD_TZ_LIB=OFF || return 1
  d=$(fetch nlohmann-json3) && cmake_build "$d" -DJSON_BuildTests=OFF || return 1
}

build_googletest() {
  local d
  d=$(fetch googletest)
  cmake_build "$d" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_sdl2() {
  local d
  d=$(fetch libsdl2)
  cmake_build "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
}

build_freetype() {
  local d
  d=$(fetch freetype)
  # The prefix's zlib: FreeType's own copy would define zlib's symbols a second time.
  cmake_build "$d" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_harfbuzz() {
  local d
  d=$(fetch harfbuzz)
  cat >"$work/meson-cross.txt" <<EOF
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$RC'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  meson setup "$d/_build" "$d" --cross-file "$work/meson-cross.txt" --prefix="$prefix" \
    --libdir=lib --buildtype=release -Ddefault_library=static -Dfreetype=enabled \
    -Dglib=disabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled -Dicu=disabled \
    -Dgraphite=disabled -Dgdi=disabled -Ddirectwrite=disabled -Dtests=disabled \
    -Ddocs=disabled -Dintrospection=disabled -Dbenchmark=disabled &&
    ninja -C "$d/_build" -j "$jobs" && ninja -C "$d/_build" install
}

# stb and Dear ImGui as Debian builds them (their own Makefiles), static only. ImGui's backends
# for other windowing systems are left out; the SDL_Renderer backend ships as a source, which
# the program compiles itself.
build_stb_imgui() {
  local d
  d=$(fetch libstb)
  CFLAGS="-O2 -fwrapv" make -C "$d" -j "$jobs" PREFIX="$prefix" LIBDIR=lib libstb.a stb.pc &&
    make -C "$d" PREFIX="$prefix" LIBDIR=lib install-static install-header || return 1
  d=$(fetch imgui)
  local srcs
  srcs=$(cd "$d" && echo ./*.cpp misc/cpp/*.cpp misc/freetype/*.cpp backends/imgui_impl_sdl.cpp)
  CPPFLAGS="-I$prefix/include" CXXFLAGS="-O2" make -C "$d" -j "$jobs" PREFIX="$prefix" LIBDIR=lib \
    VERSION=1.86 SRCS="$srcs" libimgui.a imgui.pc &&
    make -C "$d" PREFIX="$prefix" LIBDIR=lib VERSION=1.86 SRCS="$srcs" install-static install-header &&
    install -d "$prefix/share/imgui/backends" &&
    install -m 644 "$d/backends/imgui_impl_sdlrenderer.cpp" "$prefix/share/imgui/backends/"
}

# ICU cross-builds against a host build of itself (its data tools run on the host). Its data
# is cut to what the program uses before the cross build packages it: the alias table and the
# converters (a body may name any charset ICU knows) and the break iterators with their
# dictionaries (line breaking); case mapping, bidi and character properties are compiled into
# the common library. `make install` puts the data archive in bin/ (the one in lib/ is an empty
# stub); the static libraries are named libsicu* and are installed under the plain names that
# CMake's FindICU looks for.
build_icu() {
  local d lib dat
  d=$(fetch icu)
  mkdir -p "$work/icu-host" "$work/icu-win"
  (cd "$work/icu-host" && CC=gcc CXX=g++ AR=ar RANLIB=ranlib "$d/source/configure" \
    --disable-tests --disable-samples --disable-extras >/dev/null && make -j "$jobs") || return 1
  dat=$(ls "$d"/source/data/in/icudt*l.dat)
  host_icupkg() { LD_LIBRARY_PATH="$work/icu-host/lib" "$work/icu-host/bin/icupkg" "$@"; }
  host_icupkg -l "$dat" | grep -v -E '^(cnvalias\.icu|[^/]*\.cnv|brkitr/.*)$' >"$work/icu-drop.txt"
  host_icupkg -r "$work/icu-drop.txt" "$dat"
  (cd "$work/icu-win" && "$d/source/configure" --host=$host --with-cross-build="$work/icu-host" \
    --prefix="$prefix" --enable-static --disable-shared --disable-tools --disable-tests \
    --disable-samples --disable-extras --with-data-packaging=static &&
    make -j "$jobs" && make install) || return 1
  for lib in uc in io tu; do
    [ -f "$prefix/lib/libsicu$lib.a" ] && mv "$prefix/lib/libsicu$lib.a" "$prefix/lib/libicu$lib.a"
  done
  mv "$prefix/bin/sicudt.a" "$prefix/lib/libicudt.a"
  rm -f "$prefix"/lib/libsicu*.a
  # The data archive holds megabytes; the stub a few hundred bytes.
  [ "$(stat -c %s "$prefix/lib/libicudt.a")" -gt 1000000 ]
}

# A static-only prefix: what a library needs privately, its consumers must link too.
flatten_pkgconfig() {
  local pc
  for pc in "$prefix"/lib/pkgconfig/*.pc "$prefix"/share/pkgconfig/*.pc; do
    [ -f "$pc" ] || continue
    awk '
      /^Libs.private:/ { sub(/^Libs.private:/, ""); lp = lp " " $0; next }
      /^Requires.private:/ { sub(/^Requires.private:/, ""); rp = rp (rp == "" ? "" : ", ") $0; next }
      { lines[++n] = $0 }
      END {
        for (i = 1; i <= n; i++) {
          l = lines[i]
          if (l ~ /^Libs:/) l = l lp
          if (l ~ /^Requires:/ && rp != "") { l = l ", " rp; rp = "" }
          print l
        }
        if (rp != "") print "Requires:" rp
      }' "$pc" >"$pc.new" && mv "$pc.new" "$pc"
  done
  # SDL's own entry point would rename every main() and make each test a windowed program;
  # the program chooses its entry point and subsystem itself.
  # Libs holds -mwindows twice once Libs.private is merged into it.
  sed -i -e 's/-Dmain=SDL_main/-DSDL_MAIN_HANDLED/g' -e 's/ -lSDL2main//g' -e 's/ -mwindows//g' \
    "$prefix/lib/pkgconfig/sdl2.pc"
  # libcurl.pc does not say that the library is static.
  sed -i 's/^Cflags: \(.*\)/Cflags: \1 -DCURL_STATICLIB/' "$prefix/lib/pkgconfig/libcurl.pc"
}

step zlib build_zlib
step brotli build_brotli
step openssl build_openssl
step curl build_curl
step "fmt, CLI11, date, nlohmann-json" build_headers_and_small
step googletest build_googletest
step SDL2 build_sdl2
step freetype build_freetype
step harfbuzz build_harfbuzz
step "stb, imgui" build_stb_imgui
step ICU build_icu
flatten_pkgconfig

cd /
rm -rf "$work"
echo "$key" >"$keyfile"
echo "build-windows-deps: done in $((SECONDS - start)) s ($(du -sh "$prefix" | cut -f1))"
