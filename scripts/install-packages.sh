#!/usr/bin/env bash
# Debian packages for building and testing Tolvaquen on Linux.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
. "$(dirname "${BASH_SOURCE[0]}")/apt-wait.sh"

whenAptIsFree $SUDO apt-get update
whenAptIsFree $SUDO apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build pkg-config patch \
    juce-modules-source \
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev \
    libxrandr-dev libxcursor-dev libgl-dev \
    libjack-jackd2-dev jackd2 jack-capture xdotool python3 \
    googletest libgtest-dev libbenchmark-dev \
    clang libclang-rt-14-dev \
    xvfb xauth x11-utils imagemagick fonts-dejavu-core

# The Windows deliverables are cross-built and checked under Wine as part of the tests.
"$(dirname "$0")/windows-packages.sh"
