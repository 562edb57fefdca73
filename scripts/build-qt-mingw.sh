#!/usr/bin/env bash
# Builds the Qt 6 for MinGW-w64 that the Windows cross-build needs, from
# Debian 12's own qt6-base source (6.4.2), with Debian's MinGW-w64 compiler,
# and packs it as qt6.4.2-mingw-w64-x86_64.tar.xz (unpacking to qt6-mingw/)
# with its sha256 beside it.
#
#   scripts/build-qt-mingw.sh [OUT_DIR]     (default: build/toolchains)
#   SOTRA_QT_MINGW_TARBALL=OUT_DIR/qt6.4.2-mingw-w64-x86_64.tar.xz scripts/test-windows.sh
#
# Needs a deb-src line for bookworm in apt's sources (for `apt-get source`),
# dpkg-dev, g++-mingw-w64-x86-64-posix, ninja-build, cmake and
# qt6-base-dev-tools (Qt's host tools come from Debian's own Qt of the same
# version). About 35 minutes on 2 cores, 4 GB of disk while it builds.
#
# Only what the window needs: Core, Gui, Widgets and Test, with the bundled
# zlib, PCRE2, FreeType, HarfBuzz, libpng and double-conversion (Windows has
# none of Debian's), and without OpenGL, Direct2D, networking, SQL, D-Bus,
# printing and the rest. Qt is LGPL-3: its licence texts go into licenses/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/toolchains}
mkdir -p "$out"; out=$(cd "$out" && pwd)
name=qt6.4.2-mingw-w64-x86_64.tar.xz
version=6.4.2

say() { printf 'build-qt-mingw: %s\n' "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

for tool in apt-get dpkg-source x86_64-w64-mingw32-g++-posix ninja cmake /usr/lib/qt6/libexec/moc; do
  command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install dpkg-dev g++-mingw-w64-x86-64-posix ninja-build cmake qt6-base-dev-tools)"
done

work=$(mktemp -d "${TMPDIR:-/var/tmp}/qt-mingw.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

say "fetching Debian's qt6-base source"
apt-get source --download-only qt6-base >apt-source.log 2>&1 || {
  cat apt-source.log >&2
  fail "apt-get source qt6-base (add a 'deb-src' line for bookworm to apt's sources, then apt-get update)"
}
orig=$(ls qt6-base_"$version"*.orig.tar.xz 2>/dev/null | head -n 1)
[ -n "$orig" ] || fail "no qt6-base $version source in $(ls)"
tar xJf "$orig"
src=$work/qtbase-everywhere-src-$version
[ -d "$src" ] || fail "the source did not unpack to $src"

# The windows platform plugin names two things that exist only with OpenGL
# and Direct2D, which are off here: guard them. Each edit checks the line it
# changes, so a different source fails here rather than later.
guard() {  # guard FILE LINE FEATURE EXTRA: appends "&& QT_CONFIG(EXTRA)" to "#if QT_CONFIG(FEATURE)" at LINE
  local file=$src/src/plugins/platforms/windows/$1 line=$2 feature=$3 extra=$4
  [ "$(sed -n "${line}p" "$file")" = "#if QT_CONFIG($feature)" ] ||
    fail "$1:$line is not '#if QT_CONFIG($feature)': another qt6-base source?"
  sed -i "${line}s/.*/#if QT_CONFIG($feature) \&\& QT_CONFIG($extra)/" "$file"
}
guard qwindowswindow.cpp 2296 dynamicgl opengl
guard qwindowsintegration.cpp 16 directwrite3 direct2d
guard qwindowsintegration.cpp 506 directwrite3 direct2d

cat >mingw.cmake <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

features=()
for off in sql network dbus opengl printsupport concurrent xml vulkan direct2d jpeg tabletevent \
           system_zlib system_pcre2 system_freetype system_harfbuzz system_png system_doubleconversion; do
  features+=("-DFEATURE_$off=OFF")
done
for on in gui widgets testlib; do features+=("-DFEATURE_$on=ON"); done

say "configuring"
cmake -G Ninja -S "$src" -B build -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/qt6-mingw" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF "${features[@]}" \
  >configure.log 2>&1 || { tail -n 40 configure.log >&2; fail "configure (log above)"; }
say "building with -j$(nproc) (about 35 minutes on 2 cores)"
ninja -C build -j"$(nproc)" >build.log 2>&1 || { tail -n 40 build.log >&2; fail "build (log above)"; }
ninja -C build install >install.log 2>&1 || { tail -n 20 install.log >&2; fail "install"; }
rm -rf qt6-mingw/doc
mkdir -p qt6-mingw/licenses
cp "$src"/LICENSES/*.txt qt6-mingw/licenses/

tar -C "$work" -cJf "$out/$name.part" qt6-mingw
mv "$out/$name.part" "$out/$name"
(cd "$out" && sha256sum "$name" >"$name.sha256")
say "made $out/$name"
say "use it with: export SOTRA_QT_MINGW_TARBALL=$out/$name"
