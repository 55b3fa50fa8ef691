#!/usr/bin/env bash
# The one list of Debian packages that building, testing and running need.
# README, .ci/run and developers all call this script.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins
    libgtest-dev libgmock-dev libbenchmark-dev
    nettle-dev
    clang libclang-rt-14-dev
    qt6-translations-l10n
    xvfb xauth xdotool x11-utils openbox poppler-utils unrtf
    lua5.4
    stress
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
