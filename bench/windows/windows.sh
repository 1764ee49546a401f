#!/usr/bin/env bash
# Brieflet.exe under Wine, against minimal Win32 programs, each as a ratio measured in one run with
# one wineserver kept running: the time from launch to the reader's visible window (a short
# message waiting) against a program that shows one empty window, and the silent start (no drop
# file) against a program that only tests whether the drop file exists. The programs run in a
# prefix of their own, so c:\windows\messages.dat is that prefix's file. The 64-bit programs
# always, the 32-bit ones too where the 32-bit Wine is installed, each against references built
# for the same architecture.
# Then, for each message of window/make_drop_files.py (1 KB to the limit of 16 MiB, every shape),
# the time to the reader's visible window against the 1 KB message's, the time until its box
# holds the whole text, and the longest turn of its event loop meanwhile (fill_timer.c); a window
# not shown within the cap is reported as such.
#   bench/windows/windows.sh [BUILD_DIR]     (RUNS=30 window starts, EXIT_RUNS=100 silent starts,
#                                             FILL_RUNS=1 starts per message, FILL_CAP=30 s
#                                             at most for the whole text to go in)
# BUILD_DIR is the ordinary build; the programs come from its windows-programs/ folder,
# made by the windows_programs_build test (or here, when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-build}")
runs=${RUNS:-30}
exit_runs=${EXIT_RUNS:-100}
fill_runs=${FILL_RUNS:-1}
fill_cap=${FILL_CAP:-30}
programs=$build/windows-programs
work=$programs/bench
reader=$programs/x86_64/bin/Brieflet.exe
for tool in x86_64-w64-mingw32-gcc-posix Xvfb; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
if [ ! -f "$reader" ]; then
    # From the sources the build was made from, which are not these when the build is of an
    # earlier revision (bench/build_revision.sh).
    built_from=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    "$built_from/tests/windows/programs/build_programs.sh" cmake "$built_from" "$programs"
fi

. "$source_dir/tests/support/xvfb.sh"
. "$source_dir/tests/windows/wine_session.sh"
trap wine_session_end EXIT
mkdir -p "$work"
xvfb_start "$work/xvfb.log" || exit 1
wine_session_start "$work"
drop=$DRIVE_C/windows/messages.dat

# The 64-bit programs, and the 32-bit ones where the 32-bit Wine and compiler are there.
arches=(x86_64)
if [ -n "$WINE32" ] && command -v i686-w64-mingw32-gcc-posix >/dev/null && [ -f "$programs/i686/bin/Brieflet.exe" ]; then
    arches+=(i686)
fi
for arch in "${arches[@]}"; do
    wine=$WINE64
    [ "$arch" = x86_64 ] || wine=$WINE32
    probes=$work/$arch
    mkdir -p "$probes"
    for probe in empty_window file_exists launch_timer fill_timer; do
        flags=(-O2 -municode -static)
        [ "$probe" = launch_timer ] || [ "$probe" = fill_timer ] || flags+=(-mwindows)
        "$arch-w64-mingw32-gcc-posix" "${flags[@]}" -o "$probes/$probe.exe" "$here/$probe.c"
    done
    timer() { "$wine" "$probes/launch_timer.exe" "$@" | tr -d '\r'; }
    windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
    program=$(windows_path "$programs/$arch/bin/Brieflet.exe")

    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n' >"$drop"
    echo "$arch: launch to visible window under Wine, $runs runs each (program: Brieflet.exe, reference: an empty Win32 window):"
    timer window "$runs" "$program" "$(windows_path "$probes/empty_window.exe")"
    rm -f "$drop"
    echo "$arch: silent start under Wine (no drop file), $exit_runs runs each (program: Brieflet.exe, reference: a Win32 file test):"
    timer exit "$exit_runs" "$program" "$(windows_path "$probes/file_exists.exe")"

    mkdir -p "$work/drops"
    python3 "$source_dir/bench/window/make_drop_files.py" "$work/drops" $((16 * 1024 * 1024)) >"$work/cases"
    echo "$arch: the reader's window by message under Wine, median of $fill_runs starts (ms; all in: cap $fill_cap s):"
    printf '  %-34s %8s %7s %9s %9s\n' "" shown "/ 1 KB" "all in" "max turn"
    # One start first, not counted: the first window of a session loads what every later start
    # finds loaded (the message box's DLL among it), which would make the 1 KB base slow.
    cp "$work/drops/text_1k.dat" "$drop"
    "$wine" "$probes/fill_timer.exe" 1 "$program" 0 $((fill_cap * 1000)) >/dev/null
    base=""
    while read -r name label; do
        cp "$work/drops/$name.dat" "$drop"
        # The box's length: the message text with CR LF between lines, one character per byte
        # (every message here is ASCII).
        expected=$(python3 -c 'import re, sys
text = open(sys.argv[1], "rb").read().split(b"message=", 1)[1]
text = text[:-2] if text.endswith(b"\r\n") else text[:-1] if text.endswith(b"\r") else text
print(len(re.sub(rb"\r(?!\n)", b"\r\n", text)))' "$drop")
        read -r shown whole turn in < <("$wine" "$probes/fill_timer.exe" "$fill_runs" "$program" "$expected" \
            $((fill_cap * 1000)) | tr -d '\r')
        if awk -v a="$shown" 'BEGIN { exit !(a < 0) }'; then
            printf '  %-34s %8s\n' "$label" "no window within $fill_cap s"
            continue
        fi
        [ -n "$base" ] || base=$shown
        ratio=$(awk -v a="$shown" -v b="$base" 'BEGIN { printf "%.2f", a / b }')
        whole=$(awk -v w="$whole" -v in_="$in" -v all="$expected" \
            'BEGIN { if (in_ < all) printf "> %.0f (%d%% in)", w, 100 * in_ / all; else printf "%.1f", w }')
        printf '  %-34s %8.1f %7s %9s %9.1f\n' "$label" "$shown" "$ratio" "$whole" "$turn"
    done <"$work/cases"
    rm -f "$drop"
done
