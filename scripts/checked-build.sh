#!/usr/bin/env bash
# Builds the named targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer, with
# the fuzzer's coverage in every library, into build-checked/ (or $ORVANE_CHECKED_BUILD_DIR).
# The fuzz targets (scripts/fuzz.sh) and the sanitizer tests (scripts/sanitize.sh) build here
# both, so that the libraries they share compile once for the two.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_CHECKED_BUILD_DIR:-$root/build-checked}
"$root/scripts/deps.sh"
# -O1 with line tables only, as libFuzzer builds usually are: reports keep file and line, and the
# instrumented build takes about half the compile time of -O2 with full debug information.
flags="-O1 -g1 -DNDEBUG"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DORVANE_FUZZ=ON -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF -DORVANE_WERROR=OFF >/dev/null
cmake --build "$build" --target "$@"
