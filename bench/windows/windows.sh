#!/usr/bin/env bash
# Brieflet.exe under Wine, from outside, each figure a ratio measured in one run with one
# wineserver kept running, beside its goal:
#   the silent start (no drop file) against a program that only tests whether the drop file
#   exists (goal: at most 1.1), and the launch to the visible window with a 1 KB message waiting
#   against a program that shows one empty window (goal: at most 1.3), both by launch_timer.c;
#   for the 1 KB message and every shape of a 64 KiB drop file (window/make_drop_files.py), the
#   launch to the visible window against the 1 KB message's (goals: 64 KiB of text at most 1.5,
#   every other shape at most 3), the longest turn of its event loop in the PERIOD after the
#   window shows (goal: under 100 ms, the median of the runs' longest for the worst message) and
#   the peak working set, against Wine's notepad.exe given the same text as a .txt file, measured
#   the same way (goal: at most twice, for the worst message), all by window_probe.c.
# The programs run in a prefix of their own, so c:\windows\messages.dat is that prefix's file.
# The 64-bit programs always, the 32-bit ones too where the 32-bit Wine is installed, each against
# references (and a notepad.exe) of the same architecture.
#   bench/windows/windows.sh [BUILD_DIR]     (RUNS=30 window starts, EXIT_RUNS=100 silent starts,
#                                             WINDOW_RUNS=5 starts per message, NOTEPAD_RUNS=1,
#                                             PERIOD=2000 ms, CAP=20 s for one window at most)
# BUILD_DIR is the ordinary build; the programs come from its windows-programs/ folder,
# made by the windows_programs_build test (or here, when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-build}")
runs=${RUNS:-30}
exit_runs=${EXIT_RUNS:-100}
window_runs=${WINDOW_RUNS:-5}
notepad_runs=${NOTEPAD_RUNS:-1}
period=${PERIOD:-2000}
cap=${CAP:-20}
. "$here/wine_bench.sh"
wine_bench_start bench
drop=$DRIVE_C/windows/messages.dat

# The 64-bit programs, and the 32-bit ones where the 32-bit Wine and compiler are there.
arches=(x86_64)
if [ -n "$WINE32" ] && command -v i686-w64-mingw32-gcc-posix >/dev/null && [ -f "$programs/i686/bin/Brieflet.exe" ]; then
    arches+=(i686)
fi
mkdir -p "$work/drops"
python3 "$source_dir/bench/window/make_drop_files.py" "$work/drops" >"$work/cases"
goal() { python3 "$source_dir/bench/goals.py" "$@"; }

for arch in "${arches[@]}"; do
    wine=$WINE64
    notepad='c:\windows\system32\notepad.exe'
    platform="Wine 64-bit"
    if [ "$arch" = i686 ]; then
        wine=$WINE32
        notepad='c:\windows\syswow64\notepad.exe'
        platform="Wine 32-bit"
    fi
    probes=$work/$arch
    mkdir -p "$probes"
    for probe in empty_window file_exists launch_timer window_probe; do
        flags=(-O2 -municode -static)
        [ "$probe" = launch_timer ] || [ "$probe" = window_probe ] || flags+=(-mwindows)
        "$arch-w64-mingw32-gcc-posix" "${flags[@]}" -o "$probes/$probe.exe" "$here/$probe.c" -lpsapi
    done
    timer() { "$wine" "$probes/launch_timer.exe" "$@" | tr -d '\r'; }
    windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
    program=$(windows_path "$programs/$arch/bin/Brieflet.exe")

    rm -f "$drop"
    echo "$arch: silent start under Wine (no drop file), $exit_runs runs each" \
        "(program: Brieflet.exe, reference: a Win32 file test):"
    timer exit "$exit_runs" "$program" "$(windows_path "$probes/file_exists.exe")" | tee "$work/exit.$arch"
    goal "$platform" "silent start / C program" "$(awk '$1 == "ratio" { print $5 }' "$work/exit.$arch")" "<=" 1.1
    cp "$work/drops/text_1k.dat" "$drop"
    echo "$arch: launch to visible window under Wine, $runs runs each" \
        "(program: Brieflet.exe with the 1 KB message, reference: an empty Win32 window):"
    timer window "$runs" "$program" "$(windows_path "$probes/empty_window.exe")" | tee "$work/window.$arch"
    goal "$platform" "1 KB window / empty Win32 window" "$(awk '$1 == "ratio" { print $3 }' "$work/window.$arch")" \
        "<=" 1.3

    # One start first, not counted: the first window of a session loads what every later start
    # finds loaded (the message box's DLL among it), which would make the 1 KB base slow.
    probe() {
        "$wine" "$probes/window_probe.exe" "$1" "$period" $((cap * 1000)) 'c:\windows\messages.dat' "${@:2}" |
            tr -d '\r'
    }
    probe 1 "$(windows_path "$work/drops/text_1k.dat")|\"$program\"" >/dev/null
    readers=() notepads=()
    while read -r name _; do
        readers+=("$(windows_path "$work/drops/$name.dat")|\"$program\"")
        [ "$name" = text_1k ] || notepads+=("|$notepad \"$(windows_path "$work/drops/$name.txt")\"")
    done <"$work/cases"
    probe "$window_runs" "${readers[@]}" >"$work/readers.$arch"
    probe "$notepad_runs" "${notepads[@]}" >"$work/notepads.$arch"
    PLATFORM=$platform python3 - "$work" "$arch" "$source_dir/bench" "$window_runs" "$notepad_runs" "$period" <<'PY'
import os, sys
work, arch, period = sys.argv[1], sys.argv[2], sys.argv[6]
sys.path.insert(0, sys.argv[3])
import goals
platform = os.environ["PLATFORM"]
cases = [line.rstrip("\n").split(" ", 1) for line in open(f"{work}/cases")]
def rows(name):
    return [[float(x) for x in line.split()] for line in open(f"{work}/{name}.{arch}")]
readers = dict(zip((name for name, _ in cases), rows("readers")))
notepads = dict(zip((name for name, _ in cases[1:]), rows("notepads")))
def known(value):
    return value if value >= 0 else None
print(f"{arch}: the reader's window by message under Wine, median of {sys.argv[4]} starts (ms to the visible "
      f"window; the longest turn in the {period} ms after it; peak working set in MiB), and notepad.exe "
      f"with the same text, median of {sys.argv[5]}:")
print(f"  {'':34} {'shown':>7} {'/ 1 KB':>7} {'turn':>7} {'worst':>7} {'peak':>6} {'notepad':>8} {'/ notepad':>9}")
base = known(readers[cases[0][0]][0])
for name, label in cases:
    shown, turn, worst, peak = readers[name]
    if shown < 0:
        print(f"  {label:34} no window within the cap")
        continue
    ratio = f"{shown / base:7.2f}" if base else f"{'-':>7}"
    line = f"  {label:34} {shown:7.1f} {ratio} {turn:7.1f} {worst:7.1f} {peak / 1024:6.1f}"
    if name in notepads and notepads[name][3] > 0:
        line += f" {notepads[name][3] / 1024:8.1f} {peak / notepads[name][3]:9.2f}"
    print(line)
for name, label in cases[1:]:
    shown = known(readers[name][0])
    goals.check(platform, f"{label} / 1 KB window", shown / base if shown is not None and base else None, "<=",
                1.5 if name.startswith("text_") else 3)
def worst(values):
    """The case of the largest value, an unknown one first."""
    return max(values, key=lambda case: float("inf") if values[case] is None else values[case])
turns = {name: known(readers[name][0]) and readers[name][1] for name, _ in cases}
labels = dict(cases)
name = worst(turns)
goals.check(platform, "longest turn after the window shows", turns[name], "<", 100, "ms",
                note=f"worst: {labels[name]}")
memory = {name: readers[name][3] / notepads[name][3] if readers[name][3] > 0 and notepads[name][3] > 0 else None
          for name, _ in cases[1:]}
name = worst(memory)
goals.check(platform, "peak working set / notepad's", memory[name], "<=", 2, note=f"worst: {labels[name]}")
PY
    rm -f "$drop"
done
