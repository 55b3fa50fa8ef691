#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# --no-build runs the tests of the last build alone (CI times the build apart). Other arguments
# go to ctest (for example: -L messaging).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
if [ "${1:-}" = --no-build ]; then
    shift
else
    "$root/scripts/deps.sh"
    "$root/scripts/build.sh"
fi
cd "$build"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
if [ $# -gt 0 ]; then
    ctest --output-on-failure -j "$jobs" "$@"
    exit
fi
# Most tests spend their time waiting on a process, a socket or the window: twice as many at once
# as there are processors keeps the processors busy. The tests that time the window's thread or
# race a real clock run apart, one per processor: on a virtual machine the time the host takes a
# processor away counts as the thread's own, and a crowd of other tests makes a lot of it.
source "$root/scripts/timing-tests.sh"
# The build just written is still on its way to the disk: gigabytes that hold up every file the
# tests create or remove behind them. Written out first, it leaves the timed tests a disk that
# answers in its usual time.
sync
status=0
ctest --output-on-failure -j "$jobs" -R "$timing_tests" || status=$?
# Last, so that the whole suite's summary closes the log.
ctest --output-on-failure -j "$((2 * jobs))" -E "$timing_tests" || status=$?
[ $status -eq 0 ] || echo "== some tests failed: see each run's list above"
exit $status
