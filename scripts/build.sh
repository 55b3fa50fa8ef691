#!/usr/bin/env bash
# Configures and builds into build/ (or $ORVANE_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORVANE_BUILD_TYPE:-RelWithDebInfo} \
      -DORVANE_WERROR=$werror "$@"
cmake --build "$build"
