#!/usr/bin/env bash
# Every benchmark in one go, each printing its ratios against its reference: the silent start,
# the time to the reader's and the composer's window, the reader's window by message size and
# shape, the lookup for 1 MB, 100 MB and 1 GB, and Brieflet.exe under Wine (bench/windows).
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(dirname "$0")
build=$(realpath "${1:-build}")
bash "$here/startup.sh" "$build"
bash "$here/window/window.sh" "$build"
bash "$here/lookup.sh" "$build" 1 100 1000
# Brieflet.exe under Wine, where the Windows build can be made and run here.
if command -v x86_64-w64-mingw32-gcc-posix >/dev/null && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
    bash "$here/windows/windows.sh" "$build"
fi
