#!/usr/bin/env bash
# Runs every benchmark of a build, one after the other, and ends with the summary of their goal
# lines (SUMMARY ...). Fails, naming them, when a benchmark fails or prints no goal line; the
# others run all the same.
#   run-benchmarks.sh BUILD_DIR           each benchmark ORVANE_BENCH_REPETITIONS times (3); the
#                                         figures and goal lines are the medians
#   run-benchmarks.sh --brief BUILD_DIR   each once, as briefly as it goes (ORVANE_BENCH_BRIEF):
#                                         shows that they run, measures nothing (CI)
set -euo pipefail
brief=false
if [ "${1:-}" = --brief ]; then
    brief=true
    shift
fi
build=${1:?usage: run-benchmarks.sh [--brief] BUILD_DIR}
if $brief; then
    export ORVANE_BENCH_BRIEF=1
    options=(--benchmark_min_time=0.01)
else
    repetitions=${ORVANE_BENCH_REPETITIONS:-3}
    options=(--benchmark_counters_tabular=true --benchmark_repetitions="$repetitions"
        --benchmark_report_aggregates_only=true)
fi
export QT_QPA_PLATFORM=offscreen

output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
failed=()
ran=0
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    name=$(basename "$b")
    ran=$((ran + 1))
    echo "== $name"
    status=0
    "$b" "${options[@]}" 2>&1 | tee "$output/$name" || status=$?
    if [ $status -ne 0 ]; then
        failed+=("$name (exit status $status)")
    elif ! grep -q '^SUMMARY ' "$output/$name"; then
        failed+=("$name (no goal line)")
    fi
done

if [ $ran -eq 0 ]; then
    echo "== no benchmarks in $build/bench: is the build made with -DORVANE_BENCH=ON?"
    exit 1
fi

echo
echo "== Summary"
cat "$output"/* | grep '^SUMMARY ' | sed 's/^SUMMARY //' || echo "(no goal lines)"
if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "== ${#failed[@]} benchmark(s) failed:"
    printf '   %s\n' "${failed[@]}"
    exit 1
fi
