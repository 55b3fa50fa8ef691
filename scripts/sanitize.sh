#!/usr/bin/env bash
# Builds the tests of the folders without windows with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/checked-build.sh, into build-checked/ or
# $ORVANE_CHECKED_BUILD_DIR) and runs them, one process per folder.
# --build-only builds and --test-only tests what was built, so that CI times them apart. Other
# arguments run the tests through ctest instead (for example: -R Scanner).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_CHECKED_BUILD_DIR:-$root/build-checked}
steps=all
case ${1:-} in
--build-only) steps=build; shift ;;
--test-only) steps=test; shift ;;
esac

if [ "$steps" != test ]; then
    "$root/scripts/checked-build.sh" platform_tests messaging_tests interp_tests stand-ins_tests \
        client_tests
fi
[ "$steps" != build ] || exit 0

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen
folders=(messaging client interp stand-ins platform) # the longest first
if [ $# -gt 0 ]; then
    cd "$build"
    ctest --output-on-failure -j "$(nproc)" -L "$(IFS='|'; echo "${folders[*]}")" "$@"
    exit
fi
# Each folder's tests in one process, as CTest would run them but without a process start per test:
# under AddressSanitizer a start costs about a third of a second, most of the run's time.
export ORVANE_BIN_DIR=$build/bin
cd "$build/tests"
run_folder() {
    local log=$build/Testing/sanitized-$1.log begun=$SECONDS
    if "./$1_tests" >"$log" 2>&1; then
        echo "== $1: $(grep -c '^\[       OK \]' "$log") tests passed," \
            "$(grep -c '^\[  SKIPPED \] .*(' "$log") skipped, in $((SECONDS - begun)) s"
    else
        cat "$log"
        echo "== $1: FAILED (the log above, also in $log)"
        return 1
    fi
}
export -f run_folder
export build
mkdir -p "$build/Testing"
printf '%s\n' "${folders[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_folder {}'
