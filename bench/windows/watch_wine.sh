#!/usr/bin/env bash
# The reader's watch mode under Wine (Brieflet.exe --watch), from outside, against a minimal
# Win32 program that makes one message-only window and waits (message_window.c), both measured
# in one wineserver, side by side over the same idle time once the watcher's
# login check (nothing waiting) has ended:
#   the peak working set, watcher / reference (goal: at most 1.25), read with
#   GetProcessMemoryInfo at the end of the idle time (idle_probe.c);
#   the watcher's CPU time over the idle time (user and kernel, read from Linux in clock ticks,
#   as Wine tells no other process's; goal: none).
# The silent check it runs at each come-back is the ordinary silent start, which
# bench/windows/windows.sh measures.
# The 64-bit program always, the 32-bit one too where the 32-bit Wine is installed.
#   bench/windows/watch_wine.sh [BUILD_DIR]      (IDLE=60000 ms)
# BUILD_DIR is the ordinary build; the programs come from its windows-programs/ folder, made by
# the windows_programs_build test (or here, when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-build}")
idle=${IDLE:-60000}
programs=$build/windows-programs
work=$programs/bench-watch
reader=$programs/x86_64/bin/Brieflet.exe
for tool in x86_64-w64-mingw32-gcc-posix Xvfb; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
if [ ! -f "$reader" ]; then
    built_from=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    "$built_from/tests/windows/programs/build_programs.sh" cmake "$built_from" "$programs"
fi

. "$source_dir/tests/support/xvfb.sh"
. "$source_dir/tests/windows/wine_session.sh"
trap wine_session_end EXIT
mkdir -p "$work"
xvfb_start "$work/xvfb.log" || exit 1
wine_session_start "$work"
rm -f "$DRIVE_C/windows/messages.dat"

arches=(x86_64)
if [ -n "$WINE32" ] && command -v i686-w64-mingw32-gcc-posix >/dev/null && [ -f "$programs/i686/bin/Brieflet.exe" ]; then
    arches+=(i686)
fi
goal() { python3 "$source_dir/bench/goals.py" "$@"; }

for arch in "${arches[@]}"; do
    wine=$WINE64 platform="Wine 64-bit"
    [ "$arch" = x86_64 ] || wine=$WINE32 platform="Wine 32-bit"
    probes=$work/$arch
    mkdir -p "$probes"
    "$arch-w64-mingw32-gcc-posix" -O2 -municode -static -o "$probes/idle_probe.exe" "$here/idle_probe.c" -lpsapi
    "$arch-w64-mingw32-gcc-posix" -O2 -municode -static -mwindows -o "$probes/message_window.exe" "$here/message_window.c"
    windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
    program=$(windows_path "$programs/$arch/bin/Brieflet.exe")
    reference=$(windows_path "$probes/message_window.exe")
    echo "$arch: the watcher under Wine, idle for $idle ms after its login check (nothing waiting)," \
        "beside a message-only Win32 window:"
    # Each runs in the Linux process its loader was started as.
    "$wine" "$programs/$arch/bin/Brieflet.exe" --watch >/dev/null 2>&1 &
    watcher=$!
    "$wine" "$probes/message_window.exe" >/dev/null 2>&1 &
    reference=$!
    for class in BriefletWatcher MessageWindow; do
        "$wine" "$probes/idle_probe.exe" ready "$class" 30000 || { kill "$watcher" "$reference"; echo "no $class window" >&2; exit 1; }
    done
    # Clock ticks of user and kernel time, from Linux.
    cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
    watcher_cpu=$(cpu "$watcher") reference_cpu=$(cpu "$reference")
    sleep "$(awk -v ms="$idle" 'BEGIN { print ms / 1000 }')"
    tick_ms=$((1000 / $(getconf CLK_TCK)))
    watcher_cpu=$((($(cpu "$watcher") - watcher_cpu) * tick_ms)) reference_cpu=$((($(cpu "$reference") - reference_cpu) * tick_ms))
    watcher_peak=$("$wine" "$probes/idle_probe.exe" peak BriefletWatcher | tr -d '\r')
    reference_peak=$("$wine" "$probes/idle_probe.exe" peak MessageWindow | tr -d '\r')
    kill "$watcher" "$reference"
    wait "$watcher" "$reference" 2>/dev/null || true
    printf '  %-30s %12s %14s\n' "" "CPU ms" "peak KiB" \
        "Brieflet.exe --watch" "$watcher_cpu" "$watcher_peak" "message-only window" "$reference_cpu" "$reference_peak"
    goal "$platform" "watcher's peak working set / a message-only window's" \
        "$(awk -v a="$watcher_peak" -v b="$reference_peak" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')" "<=" 1.25
    goal "$platform" "watcher's CPU time over $((idle / 1000)) s idle" "$watcher_cpu" "<=" 0 ms
done
