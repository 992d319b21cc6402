#!/usr/bin/env bash
# Debian packages for cross-building the Windows deliverables and checking them under Wine
# (scripts/windows-check.sh), on top of those of scripts/install-packages.sh.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# scripts/build-mingw-deps.sh builds three libraries from Debian's source packages.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources \
    && ! grep -rqs '^deb-src .* bookworm ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    $SUDO tee /etc/apt/sources.list.d/tolvaquen-deb-src.sources > /dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi

$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    cmake ninja-build ccache dpkg-dev \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine64 xvfb xauth x11-utils imagemagick
