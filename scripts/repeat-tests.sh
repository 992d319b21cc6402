#!/usr/bin/env bash
# Runs the built test suite (all but the end-to-end run) again and again, to find tests whose
# answer changes from run to run. Every run goes under a virtual X display of its own, as in
# scripts/test.sh. At the end it lists each test that failed and in how many runs.
#
#   scripts/repeat-tests.sh RUNS JOBS [build-dir] [-- further ctest options]
#
# For example, the riser pitch cases 1,000 times, each case in a process of its own:
#   scripts/repeat-tests.sh 1000 8 build -- -R RiserPitch
# A tool for maintainers: it builds nothing and is no part of scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:?usage: repeat-tests.sh RUNS JOBS [build-dir] [-- ctest options]}
JOBS=${2:?usage: repeat-tests.sh RUNS JOBS [build-dir] [-- ctest options]}
shift 2
BUILD_DIR=build
if [ $# -gt 0 ] && [ "$1" != -- ]; then BUILD_DIR=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" = -- ]; then shift; fi

[ -f "$BUILD_DIR/CTestTestfile.cmake" ] || { echo "no built test suite in $BUILD_DIR (scripts/test.sh builds it)"; exit 2; }

LOGS=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-repeat.XXXXXX")
FAILED_LIST=$BUILD_DIR/Testing/Temporary/LastTestsFailed.log
failedRuns=0
START=$(date +%s)

for ((run = 1; run <= RUNS; run++)); do
    rm -f "$FAILED_LIST"
    if scripts/private-display.sh \
        ctest --test-dir "$BUILD_DIR" -j "$JOBS" -LE e2e --output-on-failure "$@" > "$LOGS/run-$run.log" 2>&1; then
        rm -f "$LOGS/run-$run.log"
    else
        failedRuns=$((failedRuns + 1))
        # ctest lists the failed tests as "number:name"; a run that failed without that list
        # (a broken display, say) is counted under its own name.
        if [ -s "$FAILED_LIST" ]; then
            cut -d: -f2- "$FAILED_LIST" >> "$LOGS/failures"
        else
            echo "(the run itself: see run-$run.log)" >> "$LOGS/failures"
        fi
        echo "run $run failed: $LOGS/run-$run.log"
    fi
done

echo "$RUNS runs at $JOBS jobs in $(( $(date +%s) - START )) s; $failedRuns failed"

if [ "$failedRuns" -gt 0 ]; then
    echo "failures per test:"
    sort "$LOGS/failures" | uniq -c | sort -rn
    echo "logs of the failed runs: $LOGS"
    exit 1
fi

rm -rf "$LOGS"
