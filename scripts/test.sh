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
# Most tests spend their time waiting on a process, a socket or the window: twice as many at once as
# there are processors keeps the processors busy. The tests that watch the window hold at that load.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((2 * $(nproc)))" "$@"
