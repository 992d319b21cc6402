#!/usr/bin/env bash
# Builds Tolvaquen with clang under AddressSanitizer and UndefinedBehaviorSanitizer, runs the
# whole test suite in that build (all but the end-to-end run, which the plain build covers),
# then runs each libFuzzer target for a bounded time.
# Fails on any failing test and on any fuzzer finding (the input lands in <build-dir>/fuzz-findings).
#
# Usage: scripts/fuzz.sh [build-dir]     FUZZ_SECONDS (default 60) bounds each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}

# Release, as the tests expect their programs under Release; line tables keep the
# sanitizers' stack traces readable.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-gline-tables-only -DCMAKE_CXX_FLAGS=-gline-tables-only \
    -DTOLVAQUEN_SANITIZE=address,undefined -DTOLVAQUEN_FUZZ=ON -DTOLVAQUEN_BENCHMARKS=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"

CHECKS=strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The X11 libraries that JUCE loads and unloads again leave leaks behind that no longer have a
# module to name, so the tests run without leak detection; the fuzzers keep it.
ASAN_OPTIONS=detect_leaks=0:$CHECKS scripts/private-display.sh \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -LE e2e

export ASAN_OPTIONS=detect_leaks=1:$CHECKS

FUZZ_BIN="$BUILD_DIR/tests/fuzz"
CORPUS="$BUILD_DIR/fuzz-corpus"
FINDINGS="$BUILD_DIR/fuzz-findings"

# Each program that loads JUCE's GUI gets an X display of its own, like the tests: without one
# it would fall back to :0, whatever server (another job's, say) happens to be there, and be
# ended by Xlib when that server goes away.
rm -rf "$CORPUS/seeds"
scripts/private-display.sh "$FUZZ_BIN/TolvaquenFuzzSeeds" "$CORPUS/seeds"
mkdir -p "$CORPUS/state" "$CORPUS/curve" "$CORPUS/component" "$FINDINGS"

run_fuzzer ()
{
    local fuzzer=$1 kind=$2
    echo "== $fuzzer: ${FUZZ_SECONDS} s"
    # New inputs go into the first folder; the seeds are only read. A fixed seed makes each run
    # take the same mutations, so that a finding comes back on the next run.
    scripts/private-display.sh "$FUZZ_BIN/$fuzzer" \
        -seed=1 -max_total_time="$FUZZ_SECONDS" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
        -dict="tests/fuzz/$kind.dict" -artifact_prefix="$FINDINGS/$fuzzer-" -print_final_stats=1 \
        "$CORPUS/$kind" "$CORPUS/seeds/$kind"
}

run_fuzzer TolvaquenStateFuzzer state
run_fuzzer TolvaquenCurveTextFuzzer curve
run_fuzzer TolvaquenVst3StateFuzzer component
echo "Fuzzers finished without findings."
