#!/usr/bin/env bash
# Debian packages for cross-building the Windows deliverables and checking them under Wine.
set -euo pipefail

sources=/etc/apt/sources.list.d/tolvaquen-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list \
    && ! grep -qs '^deb-src .*bookworm' /etc/apt/sources.list; then
    cat > "$sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    dpkg-dev \
    g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 \
    wine64 \
    xvfb \
    xauth \
    x11-utils \
    imagemagick \
    ninja-build \
    cmake \
    ccache \
    > /dev/null
