#!/usr/bin/env bash
# Builds the drop-text fuzzer with clang in a build folder of its own and runs it for a while,
# starting from a copy of the committed seeds. Any finding (a crash, a sanitizer report, a broken
# check, a hang) fails the run and leaves the input that caused it in BUILD_DIR/findings.
#   run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS [CMAKE_OPTION...]]
# The options go to the configure step of the fuzzer's build.
set -euo pipefail
src=$(realpath "$1")
build=$2
seconds=${3:-10}
options=("${@:4}")

cxx=${FUZZ_CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "no $cxx: the fuzzer needs clang (and libclang-rt-14-dev)" >&2; exit 1; }

mkdir -p "$build"
cmake -S "$src/tests/fuzz/fuzzer" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" "${options[@]}" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build"

# New inputs go to the copy; the committed seeds stay as they are.
work=$build/corpus
findings=$build/findings
rm -rf "$work" "$findings"
mkdir -p "$work" "$findings"
cp "$src/tests/fuzz/corpus/"* "$work/"

"$build/drop_text_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work"
