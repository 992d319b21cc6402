#!/usr/bin/env bash
# Builds the instrument, its tests and benchmarks, and runs every check:
#   1. the Linux build and its test suite (CTest), under a virtual X display;
#   2. every test again under AddressSanitizer and UndefinedBehaviorSanitizer (clang), then
#      each fuzzer for a minute;
#   3. the Windows deliverables, cross-built with MinGW and checked under Wine.
# TOLVAQUEN_SANITIZED=0 skips the second step, TOLVAQUEN_WINDOWS=0 the third.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"

# Editor tests paint off-screen but still want an X display for fonts and the desktop.
scripts/private-display.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"

if [ "${TOLVAQUEN_SANITIZED:-1}" != 0 ]; then
    scripts/fuzz.sh build-fuzz
fi

if [ "${TOLVAQUEN_WINDOWS:-1}" != 0 ]; then
    scripts/windows-check.sh build-windows
fi
