#!/usr/bin/env bash
# Runs the tests that watch the user-interface thread over and over beside a processor load of
# twice the processors they may use, to show that they hold on a loaded machine. Not part of CI:
# it takes about twenty minutes. Run it after changing one of those tests or the stall watchdog.
#   ORVANE_STRESS_CPUS   processors for the tests and the load, as taskset takes them (all)
#   ORVANE_STRESS_RUNS   rounds (20)
#   ORVANE_STRESS_ONLY   a regular expression of test names to run instead of the list below
# Needs `stress` (scripts/deps.sh installs it) and a build in build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
cpus=${ORVANE_STRESS_CPUS:-0-$(($(nproc --all) - 1))}
runs=${ORVANE_STRESS_RUNS:-20}
count=$(taskset -c "$cpus" nproc)

source "$root/scripts/timing-tests.sh"
regex=${ORVANE_STRESS_ONLY:-$timing_tests}

# In a process group of its own, so that its workers end with it.
setsid taskset -c "$cpus" stress --cpu $((2 * count)) --quiet &
load=$!
trap 'kill -- -$load' EXIT
failed=0
for run in $(seq "$runs"); do
    echo "== round $run of $runs, load of $((2 * count)) beside $count processors ($cpus)"
    (cd "$build" && QT_QPA_PLATFORM=offscreen taskset -c "$cpus" \
        ctest --output-on-failure -j "$count" -R "$regex") || failed=$((failed + 1))
done
echo "== $failed of $runs rounds failed"
[ "$failed" -eq 0 ]
