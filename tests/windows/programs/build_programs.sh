#!/usr/bin/env bash
# Cross-builds Brieflet.exe, Briefpen.exe and the test driver for 64-bit and 32-bit Windows, each
# in a folder of its own under BUILD_ROOT (x86_64/, i686/), with the project's toolchain files.
# Usage: build_programs.sh CMAKE SOURCE_DIR BUILD_ROOT [CMAKE_ARGUMENT...]
set -euo pipefail
cmake=$1 source=$2 root=$3
shift 3

build() {
    local arch=$1 dir=$root/$1
    shift
    mkdir -p "$dir"
    "$cmake" -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_PROJECT_Brieflet_INCLUDE="$source/tests/windows/GoogleTestFromSource.cmake" \
        "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
    "$cmake" --build "$dir" --target brieflet briefpen window_driver >"$dir/build.log" 2>&1 ||
        { cat "$dir/build.log"; return 1; }
}

build x86_64 "$@" &
first=$!
build i686 "$@" || { wait "$first" || true; exit 1; }
wait "$first"
