#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (scripts/checked-build.sh, into build-checked/ or
# $ORVANE_CHECKED_BUILD_DIR) and runs each for a bounded time: the last argument in seconds, 30 by
# default.
# --build-only builds and --run-only runs what was built, so that CI times them apart.
# A crash leaves its input in the build folder and fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_CHECKED_BUILD_DIR:-$root/build-checked}
steps=all
case ${1:-} in
--build-only) steps=build; shift ;;
--run-only) steps=run; shift ;;
esac
seconds=${1:-30}

if [ "$steps" != run ]; then
    "$root/scripts/checked-build.sh" fuzz_all
fi
[ "$steps" != build ] || exit 0

# The address sanitizer's quarantine of freed memory (256 MB by default) would stand for most of
# each target's peak memory; kept small, the peak shows what the code under test holds.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
# One target per processor at a time, each for its full time; a target's output is shown when
# it ends.
fuzz_one() {
    local target=$1 name log
    name=$(basename "$target")
    log="$build/$name.log"
    mkdir -p "$build/corpus/$name"
    if (cd "$build" && QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -print_final_stats=1 "$build/corpus/$name") >"$log" 2>&1; then
        echo "== $name for ${seconds}s"
        cat "$log"
    else
        echo "== $name for ${seconds}s FAILED"
        cat "$log"
        return 1
    fi
}
running=0
failed=0
for target in "$build"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit $failed
