#!/usr/bin/env bash
# Builds the core and its test suites for 64-bit Windows, then runs every suite under Wine in a
# prefix of its own inside the build folder; the user's own ~/.wine is never used. Fails when a
# suite fails, crashes or does not report that all its cases passed, or when one of the other
# programs listed (the exchange stress) ends with a status other than 0.
# Usage: run-under-wine.sh CMAKE SOURCE_DIR BUILD_DIR WINE64 [CMAKE_OPTION...]
# The options go to the configure step of the Windows build.
set -euo pipefail
cmake=$1 source=$2 build=$3 wine=$4
shift 4
wineserver=$(dirname "$wine")/wineserver

export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its Windows locale from this one; the C locale gives English (United States) and
# with it the ANSI code page 1252, which the Windows cases expect.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$build"
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# A new prefix takes a while to set up; it does so while the compiler runs. A prefix set up by an
# earlier run is used as it is. Wine now and then fails to start wineboot itself ("ShellExecuteEx
# failed"); a second try, with a fresh server, gets past that.
boot_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    "$wine" wineboot -i >"$build/wineboot.log" 2>&1 && return 0
    "$wineserver" -k 2>/dev/null || true
    "$wine" wineboot -i >>"$build/wineboot.log" 2>&1
}
boot_prefix &
boot=$!

"$cmake" -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PROJECT_Brieflet_INCLUDE="$source/tests/windows/GoogleTestFromSource.cmake" \
    -DBRIEFLET_GUI=OFF "$@" >"$build/configure.log" || { cat "$build/configure.log"; exit 1; }
"$cmake" --build "$build" --target wine_suites

if ! wait "$boot"; then
    cat "$build/wineboot.log"
    echo "wineboot failed" >&2
    exit 1
fi

drop_file=$WINEPREFIX/drive_c/windows/messages.dat
failed=0
while read -r suite; do
    [ -n "$suite" ] || continue
    log=$build/$(basename "$suite" .exe).log
    status=0
    "$wine" "$suite" --gtest_color=no >"$log" 2>&1 || status=$?
    cat "$log"
    if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \]' "$log"; then
        echo "FAILED under Wine (exit status $status): $suite" >&2
        failed=1
    fi
done <"$build/wine-suites.txt"
while read -r program arguments; do
    [ -n "$program" ] || continue
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    "$wine" "$program" $arguments || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAILED under Wine (exit status $status): $program $arguments" >&2
        failed=1
    fi
done <"$build/wine-programs.txt"

if [ -e "$drop_file" ]; then
    echo "The tests left c:\\windows\\messages.dat behind" >&2
    rm -f "$drop_file"
    failed=1
fi
exit "$failed"
