#!/usr/bin/env bash
# Builds the stand-alone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVAQUEN_TESTS=OFF -DTOLVAQUEN_BENCHMARKS=OFF
cmake --build "$BUILD_DIR" --target Tolvaquen_Standalone -j "$(nproc)"
exec "$BUILD_DIR/Tolvaquen_artefacts/Release/Standalone/Tolvaquen"
