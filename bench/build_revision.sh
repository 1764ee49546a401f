#!/usr/bin/env bash
# Builds a committed revision of this repository for bench/run.sh's figures before a change: its
# files as committed (git archive, so nothing of the working tree) into FOLDER/source, built into
# FOLDER/build with the benchmark probes, as scripts/test.sh configures a build. The revision's
# name is kept in FOLDER/source/REVISION for the benchmarks' headings.
#   bench/build_revision.sh REVISION FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/build_revision.sh REVISION FOLDER" >&2; exit 2; }
here=$(git -C "$(dirname "$(realpath "$0")")" rev-parse --show-toplevel)
revision=$(git -C "$here" rev-parse --short "$1^{commit}")
folder=$2
[ ! -e "$folder/source" ] || { echo "$folder/source exists already" >&2; exit 2; }
mkdir -p "$folder/source"
git -C "$here" archive "$revision" | tar -x -C "$folder/source"
echo "$revision" >"$folder/source/REVISION"
cmake -S "$folder/source" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    >"$folder/configure.log" 2>&1 || { cat "$folder/configure.log" >&2; exit 1; }
cmake --build "$folder/build" --parallel 6 >"$folder/build.log" 2>&1 || { tail -30 "$folder/build.log" >&2; exit 1; }
echo "$revision built in $folder/build"
