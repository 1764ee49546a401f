#!/usr/bin/env bash
# Installs, from Debian 12's packages, everything the build, the programs and the tests need.
# Run as root, or with sudo available. Installs only what is missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev libgtest-dev googletest
    # tests: X server, input, screenshots, printing, fuzzing
    xvfb xauth xdotool x11-utils x11-apps imagemagick util-linux
    cups cups-client cups-bsd ghostscript
    clang libclang-rt-14-dev
    # the drawings of the banners and the icon
    python3 fonts-urw-base35 fonts-dejavu-core
    # packaging and desktop integration
    dpkg-dev file desktop-file-utils appstream groff-base
    # benchmarks
    hyperfine time
    # the Windows build of the core
    mingw-w64 g++-mingw-w64-x86-64 wine64
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
