#!/usr/bin/env bash
# Every benchmark in one go, each printing its ratios against its reference:
# the silent start, the lookup throughput and the time to the reader's window.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(dirname "$0")
build=$(realpath "${1:-build}")
bash "$here/startup.sh" "$build"
bash "$here/lookup.sh" "$build"
bash "$here/window/window.sh" "$build"
