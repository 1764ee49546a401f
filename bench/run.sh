#!/usr/bin/env bash
# Every benchmark in one run, each printing its ratios against its reference:
#   startup.sh        the reader's silent start (no drop file) against a C program that tests the
#                     same path: time and peak memory
#   window/window.sh  the reader's and the composer's start to their mapped and their painted
#                     window against an empty Qt window, a Qt window with one label and xmessage;
#                     the reader's window for messages of 1 KB, 1 MB and the limit (16 MiB) and for
#                     shapes a paste can make, against the 1 KB message, with peak memory
#   odd_files.sh      drop files at the limit of odd shapes: a sender or a recipient of 16 MiB
#                     (the window's time against the 1 KB message, peak memory) and "Save
#                     Message" of 16 MiB of empty lines, short lines and text against cp
#   windows/windows.sh Brieflet.exe under Wine (64 and 32-bit) against minimal Win32 programs:
#                     launch to window and the silent start, where the Windows build can be made
#                     and run here
# Everything they write goes into one temporary folder, removed at the end however the run ends;
# the largest files are the 16 MiB drop files, so about 200 MB must be free there. A run takes a few
# minutes. A part that fails is reported and the others still run; the status is then 1.
# With a second build, of the revision before a change (bench/build_revision.sh), each part runs
# on that build first and then on this one, so every figure is printed beside the one before it,
# both from the same run. A part that the earlier build cannot run (a probe it does not have yet)
# says so and counts as no failure.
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
free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt 200 ]; then
    echo "not enough free space in $work for the drop files ($free_mb MB free)" >&2
    exit 2
fi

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
        bash "$script" "$before" || echo "  ($name: not measurable on that build)"
        echo "[$name] after: $(revision_of "$build")"
    fi
    if bash "$script" "$build"; then
        echo "  ($name: $((SECONDS - start)) s)"
    else
        echo "  ($name FAILED after $((SECONDS - start)) s)"
        failed+=("$name")
    fi
}
part startup "$here/startup.sh"
part window "$here/window/window.sh"
part odd_files "$here/odd_files.sh"
if command -v x86_64-w64-mingw32-gcc-posix >/dev/null && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
    part windows "$here/windows/windows.sh"
fi

echo
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (all in $SECONDS s)"
    exit 1
fi
echo "all in $SECONDS s"
