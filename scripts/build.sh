#!/usr/bin/env bash
# Configures and builds into build/ (or $ORVANE_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
# Builds of several checkouts share the cache: the build folder is left out of the key.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORVANE_BUILD_TYPE:-RelWithDebInfo} \
      -DORVANE_WERROR=$werror "$@"
cmake --build "$build"
