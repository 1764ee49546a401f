#!/usr/bin/env bash
# Every benchmark in one run. Each measures the programs from outside, as a user meets them, and
# prints its figures, and each goal as a ratio (or a time) beside the goal, MET or NOT MET; at the
# end all goals come again, by platform. The goals:
#   silent start (no drop file) / a minimal C program that tests the same path: at most 1.1, on
#       Linux (startup.sh) and under Wine for the 64 and the 32-bit build (windows/windows.sh);
#   the reader's window with a 1 KB message / the toolkit's empty window (to the first paint on
#       Qt, bench_empty_window; to the visible window under Wine, empty_window.c): at most 1.3;
#   the window for 64 KiB of text / the 1 KB window: at most 1.1 on Linux, 1.5 under Wine; for
#       every other shape of a 64 KiB drop file (short lines, empty lines, nothing but CRs, one line
#       of words, one unbroken line; window/make_drop_files.py): at most 4 on Linux, 3 under Wine;
#   the longest turn of the reader's event loop in the 2 s after its window shows, for the worst
#       message: under 100 ms (Linux: pings from the probe that plays the window manager,
#       window/time_to_window.c; Wine: sent messages, windows/window_probe.c);
#   the watch mode on Linux: no CPU time over 60 s idle, and a peak resident memory of at most
#       5 MiB (printed beside a C program that waits on the same signals through sd-bus);
#   under Wine, the reader's peak working set for the worst 64 KiB message / that of Wine's
#       notepad.exe given the same text as a .txt file, both read with GetProcessMemoryInfo: at
#       most 2.
#   under Wine, the watch mode's peak working set / a Win32 program that makes a message-only
#       window and waits: at most 1.25; its CPU time over an idle minute: none.
# Also printed, with no goal: the silent start's peak memory, the reader's peak memory on Linux,
# and the longest turn of the composer's event loop after a 64 KiB paste into its message box.
#   startup.sh         the silent start on Linux
#   window/window.sh   the reader's window on Linux (Xvfb), the 1 KB and 64 KiB messages, the paste
#   watch/watch_linux.sh  the watch mode's idle cost on Linux
#   windows/windows.sh the same under Wine, where the Windows build can be made and run here
#   windows/watch_wine.sh  the watch mode's idle cost under Wine
# Everything they write goes into one temporary folder, removed at the end however the run ends.
# A run takes about seven minutes (about thirteen with a second build). A part that fails is
# reported and the others still run; the status is then 1. A goal not met does not fail the run.
# With a second build, of the revision before a change (bench/build_revision.sh), each part runs
# on that build first and then on this one, so every figure is printed beside the one before it,
# both from the same run, and so is every goal in the summary. A part that the earlier build
# cannot run (a probe it does not have yet) says so and counts as no failure.
#   bench/run.sh [BUILD_DIR [BEFORE_BUILD_DIR]]
#                    (builds with the benchmark probes: BUILD_TESTING on, the default)
set -uo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
before=${2:+$(realpath "$2")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
export TMPDIR=$work

# The revision a build was made from: its source's git description, or the REVISION file that
# bench/build_revision.sh leaves.
revision_of() {
    local source
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
    if [ -f "$source/REVISION" ]; then
        cat "$source/REVISION"
    else
        git -C "${source:-$here}" describe --always --dirty 2>/dev/null || echo "unknown revision"
    fi
}
echo "Brieflet benchmarks, $(revision_of "$build"),"\
     "$(date -u '+%F %H:%M UTC'), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$before" ] || echo "before the change: $(revision_of "$before") (first in each part)"
failed=()
part() {
    local name=$1 script=$2 start=$SECONDS
    echo
    if [ -n "$before" ]; then
        echo "[$name] before: $(revision_of "$before")"
        BENCH_GOALS=$work/goals.before bash "$script" "$before" || echo "  ($name: not measurable on that build)"
        echo "[$name] after: $(revision_of "$build")"
    fi
    if BENCH_GOALS=$work/goals.after bash "$script" "$build"; then
        echo "  ($name: $((SECONDS - start)) s)"
    else
        echo "  ($name FAILED after $((SECONDS - start)) s)"
        failed+=("$name")
    fi
}
part startup "$here/startup.sh"
part window "$here/window/window.sh"
part watch "$here/watch/watch_linux.sh"
if command -v x86_64-w64-mingw32-gcc-posix >/dev/null && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
    part windows "$here/windows/windows.sh"
    part watch-windows "$here/windows/watch_wine.sh"
fi

echo
python3 "$here/goals.py" --summary "$work/goals.after" ${before:+"$work/goals.before"}
echo
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (all in $SECONDS s)"
    exit 1
fi
echo "all in $SECONDS s"
