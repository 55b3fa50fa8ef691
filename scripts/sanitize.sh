#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $ORVANE_ASAN_BUILD_DIR) and runs the tests of the folders without windows through CTest.
# --build-only builds and --test-only tests what was built, so that CI times them apart. Other
# arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_ASAN_BUILD_DIR:-$root/build-asan}
steps=all
case ${1:-} in
--build-only) steps=build; shift ;;
--test-only) steps=test; shift ;;
esac

if [ "$steps" != test ]; then
    "$root/scripts/deps.sh"
    # -O1 with line tables only: reports keep file and line, and the instrumented build takes
    # about half the compile time of -O2 with full debug information.
    flags="-O1 -g1 -DNDEBUG"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
          -DORVANE_BENCH=OFF >/dev/null
    cmake --build "$build" --target platform_tests messaging_tests interp_tests stand-ins_tests \
        client_tests
fi
[ "$steps" != build ] || exit 0

cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -j "$(nproc)" -L 'platform|messaging|interp|stand-ins|client' "$@"
