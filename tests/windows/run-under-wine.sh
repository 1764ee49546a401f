#!/usr/bin/env bash
# Builds the core and its test suites for 64-bit Windows, then runs every suite under Wine in a
# prefix of its own inside the build folder, with a home folder of its own there too; the user's
# own ~/.wine and home folder are never used. The prefix's drive Z: is the build folder rather
# than the machine's root, and no link in the prefix may lead out of the build folder
# (wine_prefix_check in wine_session.sh): checked once the prefix is booted and again at the end.
# Fails when a suite fails, crashes or does not report that all its cases passed, when one of the
# other programs listed (the exchange stress) ends with a status other than 0, or when that check
# fails.
# Usage: run-under-wine.sh CMAKE SOURCE_DIR BUILD_DIR WINE64 [CMAKE_OPTION...]
# The options go to the configure step of the Windows build.
set -euo pipefail
# First, with the arguments as given: it may run this script again (a fixed address layout).
. "$(dirname "$0")/wine_session.sh"
cmake=$1 source=$2 build=$3 wine=$4
shift 4
wineserver=$(dirname "$wine")/wineserver

mkdir -p "$build"
build=$(realpath -- "$build")
wine_private_home "$build/home"
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install would ask. No menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
# Wine takes its Windows locale from this one; the C locale gives English (United States) and
# with it the ANSI code page 1252, which the Windows cases expect.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

trap '"$wineserver" -k 2>/dev/null || true' EXIT

# A new prefix takes a while to set up; it does so while the compiler runs. A prefix set up by an
# earlier run is used as it is, unless it holds a link out of the build folder (one booted with
# the machine's home folder, say): then it is made anew. Wine now and then fails to start wineboot
# itself ("ShellExecuteEx failed"); a second try, with a fresh server, gets past that. Drive Z: is
# pointed at the build folder as soon as the prefix is there.
boot_prefix() {
    if [ -f "$WINEPREFIX/system.reg" ]; then
        wine_prefix_confine "$WINEPREFIX" "$build"
        [ -z "$(wine_prefix_stray_links "$WINEPREFIX" "$build")" ] || rm -rf -- "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot -i >"$build/wineboot.log" 2>&1 || {
            "$wineserver" -k 2>/dev/null || true
            "$wine" wineboot -i >>"$build/wineboot.log" 2>&1
        }
        "$wineserver" -w
    fi
    wine_prefix_confine "$WINEPREFIX" "$build"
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

# The Unix link of WindowsSharedFile.UnixLinkUnderWineIsRefused, made here, inside the prefix's
# own drive C:: a folder holding target.dat and messages.dat, a relative link to it.
fixture=$WINEPREFIX/drive_c/unix-link-fixture
rm -rf -- "$fixture"
mkdir -p "$fixture"
: >"$fixture/target.dat"
ln -s target.dat "$fixture/messages.dat"
export BRIEFLET_UNIX_LINK_FIXTURE='C:\unix-link-fixture'

wine_prefix_check "$WINEPREFIX" "$build" "after its boot" || exit 1

# The suites start in the build folder, drive Z:.
cd "$build"
drop_file=$WINEPREFIX/drive_c/windows/messages.dat
failed=0
while IFS= read -r suite; do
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
# One program a line: its path, a tab, its arguments (words).
while IFS=$'\t' read -r program arguments; do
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
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
wine_prefix_check "$WINEPREFIX" "$build" "at the end" || failed=1
exit "$failed"
