#!/usr/bin/env bash
# Installs from Debian 12's packages what is missing for a purpose:
#   install-deps.sh run    building the two programs and running them (scripts/run.sh)
#   install-deps.sh test   that, and everything the tests need (scripts/test.sh); the default
# Run as root, or with sudo available.
set -euo pipefail

# Building and running the programs, and building the Debian package.
run_packages=(
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    libgl-dev
    libcups2-dev
    libsystemd-dev
    dpkg-dev
    file
)

# Every test, on top of the above.
test_packages=(
    # the core's suites
    googletest
    libgtest-dev
    # the real programs: a private X server, typing and clicking, screenshots, private mounts
    xvfb
    xauth
    xdotool
    x11-utils
    x11-apps
    imagemagick
    util-linux
    # printing to a private print server
    cups
    cups-client
    cups-bsd
    ghostscript
    # the fuzzer
    clang
    libclang-rt-14-dev
    # the checks of the pictures (and their generator)
    python3
    fonts-urw-base35
    fonts-dejavu-core
    # the package and the desktop integration
    lintian
    desktop-file-utils
    appstream
    groff-base
    # the Windows build of the core and of the programs, 64 and 32 bits, run under Wine with
    # Wine's own fonts; a Russian locale for another ANSI code page
    mingw-w64
    g++-mingw-w64-x86-64
    g++-mingw-w64-i686
    wine64
    wine32:i386
    # what the 32-bit Wine only recommends: printing through CUPS, and drawing and sizing the
    # screen as the 64-bit one does
    libcups2:i386
    libxrender1:i386
    libxrandr2:i386
    fonts-wine
    locales
    # the Windows installers (makensis)
    nsis
    # signing them, with a throwaway certificate, and looking inside an installer
    osslsigncode
    openssl
    7zip
    # the windows as a screen reader sees them over AT-SPI
    at-spi2-core
    python3-pyatspi
    gir1.2-atspi-2.0
    # the reader's watch mode against logind and the screen savers mocked on private buses
    python3-dbusmock
    libglib2.0-bin
    procps
    # benchmarks
    hyperfine
    time
    dbus-daemon
    libxdamage-dev
    libxres-dev
)

case "${1:-test}" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# The 32-bit Wine is an i386 package: the architecture is added once.
for p in "${missing[@]}"; do
    if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
        break
    fi
done
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
