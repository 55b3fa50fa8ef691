#!/usr/bin/env bash
# Builds the tests of the folders without windows with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/checked-build.sh, into build-checked/ or
# $ORVANE_CHECKED_BUILD_DIR) and runs them through CTest.
# --build-only builds and --test-only tests what was built, so that CI times them apart. Other
# arguments go to ctest.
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

cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -j "$(nproc)" -L 'platform|messaging|interp|stand-ins|client' "$@"
