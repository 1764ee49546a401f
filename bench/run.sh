#!/usr/bin/env bash
# Every benchmark in one go, each printing its ratios against its reference: the silent start,
# the time to the reader's and the composer's window, the reader's window by message size and
# shape, and the lookup for 1 MB, 100 MB and 1 GB.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(dirname "$0")
build=$(realpath "${1:-build}")
bash "$here/startup.sh" "$build"
bash "$here/window/window.sh" "$build"
bash "$here/lookup.sh" "$build" 1 100 1000
