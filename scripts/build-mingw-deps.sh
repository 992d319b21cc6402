#!/usr/bin/env bash
# Builds static MinGW-w64 zlib, libpng and libjpeg-turbo from Debian's source packages into
# <prefix>. Debian's JUCE leaves these three to the system, and MinGW has none of its own.
# Skips everything when the prefix is already complete.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 <prefix>" >&2
    exit 2
fi

mkdir -p "$1"
prefix=$(cd "$1" && pwd)
work="$prefix.work"
triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
ar=$triplet-ar
ranlib=$triplet-ranlib
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain="$here/../cmake/mingw-w64.cmake"
jobs=${TOLVAQUEN_JOBS:-2}
stamp="$prefix/.complete"

required=(
    lib/libz.a include/zlib.h include/zconf.h
    lib/libpng16.a include/png.h include/pngconf.h include/pnglibconf.h
    lib/libjpeg.a include/jpeglib.h include/jconfig.h include/jmorecfg.h include/jerror.h include/jpegint.h
)

prefixComplete()
{
    [[ -f "$stamp" ]] || return 1
    local file
    for file in "${required[@]}"; do
        [[ -f "$prefix/$file" ]] || return 1
    done
}

if prefixComplete; then
    echo "MinGW libraries: $prefix is complete"
    exit 0
fi

log="$work/build.log"
rm -rf "$work"
mkdir -p "$work" "$prefix/lib" "$prefix/include"
: > "$log"

run()
{
    if ! "$@" >> "$log" 2>&1; then
        echo "failed: $*" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# Unpacks Debian's source package into $work and prints the folder it made.
fetchSource()
{
    local package=$1
    (cd "$work" && run apt-get source --quiet "$package")
    local dir
    dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "${2}-*" | head -n 1)
    if [[ -z "$dir" ]]; then
        echo "no source folder for $package (is there a deb-src entry? see scripts/windows-packages.sh)" >&2
        exit 1
    fi
    echo "$dir"
}

echo "MinGW libraries: building into $prefix (log: $log)"

# zlib: Debian's tarball has no Windows makefile, and the library is small enough to compile by hand.
zlibSource=$(fetchSource zlib zlib)
zlibObjects="$work/zlib-objects"
mkdir -p "$zlibObjects"
for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    run "$cc" -O2 -c "$zlibSource/$name.c" -o "$zlibObjects/$name.o"
done
rm -f "$prefix/lib/libz.a"
run "$ar" rcs "$prefix/lib/libz.a" "$zlibObjects"/*.o
run "$ranlib" "$prefix/lib/libz.a"
cp "$zlibSource/zlib.h" "$zlibSource/zconf.h" "$prefix/include/"

pngSource=$(fetchSource libpng1.6 libpng1.6)
run cmake -S "$pngSource" -B "$work/libpng-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a"
run cmake --build "$work/libpng-build" -j "$jobs"
run cmake --install "$work/libpng-build"

jpegSource=$(fetchSource libjpeg-turbo libjpeg-turbo)
run cmake -S "$jpegSource" -B "$work/libjpeg-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
run cmake --build "$work/libjpeg-build" -j "$jobs" --target jpeg-static
# Installed by hand: its install step also wants the command-line tools, which are not built.
cp "$work/libjpeg-build/libjpeg.a" "$prefix/lib/"
cp "$work/libjpeg-build/jconfig.h" "$prefix/include/"
# JUCE's loader defines JPEG_INTERNALS, which wants the private header too.
cp "$jpegSource/jpeglib.h" "$jpegSource/jmorecfg.h" "$jpegSource/jerror.h" "$jpegSource/jpegint.h" \
    "$prefix/include/"

# JUCE includes jpeglib.h inside its own namespace after windows.h, where the Windows jconfig.h
# would skip the boolean typedef; emitting it for C++ as well names the same type.
sed -i 's/^#ifndef __RPCNDR_H__/#if !defined(__RPCNDR_H__) || defined(__cplusplus)/' "$prefix/include/jconfig.h"
if ! grep -q 'defined(__cplusplus)' "$prefix/include/jconfig.h"; then
    echo "jconfig.h: the boolean guard was not found" >&2
    exit 1
fi

for file in "${required[@]}"; do
    if [[ ! -f "$prefix/$file" ]]; then
        echo "missing after the build: $prefix/$file" >&2
        exit 1
    fi
done
touch "$stamp"
rm -rf "$work"
echo "MinGW libraries: done"
