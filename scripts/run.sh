#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main application, which hosts its
# stand-in communication server with a simulated network.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "$build/bin/orvane" "$@"
