#!/usr/bin/env bash
# Builds the benchmarks and what they start or read (not the tests) in Release into build-bench/,
# prints every figure and ends with a summary: the goal lines (SUMMARY ...) of all benchmarks.
# Each benchmark runs ORVANE_BENCH_REPETITIONS times (default 3); figures and goal lines are the
# medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}
repetitions=${ORVANE_BENCH_REPETITIONS:-3}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON
cmake --build "$build" --target benchmarks
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=offscreen "$b" --benchmark_counters_tabular=true \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        | tee -a "$output"
done
echo
echo "== Summary"
grep '^SUMMARY ' "$output" | sed 's/^SUMMARY //' || echo "(no goal lines)"
