#!/usr/bin/env bash
# Builds the benchmarks and what they start or read (not the tests) in Release into build-bench/,
# prints every figure and ends with a summary: the goal lines (SUMMARY ...) of all benchmarks, and
# the benchmarks that failed or printed no goal line. Each benchmark runs ORVANE_BENCH_REPETITIONS
# times (default 3); figures and goal lines are the medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON
cmake --build "$build" --target benchmarks
"$root/scripts/run-benchmarks.sh" "$build"
