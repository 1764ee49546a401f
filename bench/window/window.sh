#!/usr/bin/env bash
# The reader's window from outside, as ratios of medians measured in one run, each beside its goal:
#   start:  the reader with a 1 KB message waiting against a minimal Qt program that shows an
#           empty window, the two taking turns: the time to the first paint (goal: at most 1.3).
#   sizes:  the reader with the 1 KB message and with every shape of a 64 KiB drop file
#           (make_drop_files.py), taking turns: the time to the first paint against the 1 KB
#           message's (goals: 64 KiB of text at most 1.1, every other shape at most 4), the longest
#           turn of the event loop in the PERIOD after that paint (goal: under 100 ms, the median
#           of the runs' longest for the worst message) and the peak memory; then the same 64 KiB
#           texts pasted into the composer's message box right after its first paint, with the
#           longest turn in the PERIOD from the paste (no goal).
# Each run is timed by bench_time_to_window (see there): the map and the first paint of the
# program's own window, and its answers to pings. Everything runs inside one private session bus
# (dbus-run-session, as in a login session, and ended with it) on a private X server (Xvfb
# -displayfd); every program runs in its own mount namespace with a tmpfs over /var/tmp that holds
# its drop file, so the machine's drop file is neither seen nor touched, and its whole process
# group is ended.
#   bench/window/window.sh [BUILD_DIR] [start|sizes|all]
#   RUNS=30 WARMUP=3 (start), SIZE_RUNS=7 (sizes), PASTE_RUNS=3, PERIOD=2000 ms of pings after
#   the first paint, CAP=10 seconds for one window at most.
set -euo pipefail
build=$(realpath "${1:-build}")
parts=${2:-all}
here=$(dirname "$(realpath "$0")")

# The whole run inside one session bus. Every process started in it inherits the mark, so what
# is still running once the session has ended is found, reported and ended.
if [ -z "${BRIEFLET_BENCH_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "needs dbus-run-session (dbus-daemon)" >&2; exit 2; }
    mark=$$.$RANDOM$RANDOM
    status=0
    # (A daemon not allowed to raise its file limit says so; it matters nothing here.)
    BRIEFLET_BENCH_BUS=$mark dbus-run-session -- bash "$0" "$build" "$parts" \
        2> >(grep --line-buffered -v 'Failed to set fd limit' >&2) || status=$?
    left=$(grep -lsxz "BRIEFLET_BENCH_BUS=$mark" /proc/[0-9]*/environ | cut -d/ -f3 || true)
    if [ -n "$left" ]; then
        echo "left running after the session, now ended:" $left >&2
        kill $left 2>/dev/null || true
        status=1
    fi
    exit $status
fi

reader=$build/bin/brieflet
composer=$build/bin/briefpen
empty=$build/bench/bench_empty_window
timer=$build/bench/bench_time_to_window
for program in "$reader" "$composer" "$empty" "$timer"; do
    [ -x "$program" ] || { echo "build first: $program" >&2; exit 2; }
done
for tool in Xvfb unshare python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
runs=${RUNS:-30}
warmup=${WARMUP:-3}
size_runs=${SIZE_RUNS:-7}
paste_runs=${PASTE_RUNS:-3}
period=${PERIOD:-2000}
cap=${CAP:-10}
caption="Brieflet - New Message"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

private_var_tmp=$here/../../tests/support/private_var_tmp.sh
mkdir "$work/drops"
python3 "$here/make_drop_files.py" "$work/drops" >"$work/cases"

# Appends "MAPPED PAINTED PEAK TURN" to the file $1 for the program that follows, titled $3,
# started with the drop file $2 ("" for none) waiting; the probe's options come before $3 after
# a "--". Returns 3 when the cap passed first.
time_once() {
    local out=$1 drop=$2 options=() status=0
    shift 2
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    "$private_var_tmp" sh -c '
        { [ -z "$1" ] || cp "$1" /var/tmp/messages.dat; } &&
        shift && exec "$@"' sh "$drop" "$timer" --cap "$cap" "${options[@]}" "$@" >>"$out" 2>>"$work/programs.log" ||
        status=$?
    case $status in
    0 | 3) return $status ;;
    *) cat "$work/programs.log" >&2; exit 1 ;;
    esac
}

start_round() {
    time_once "$work/start.brieflet" "$work/drops/text_1k.dat" -- "$caption" "$reader"
    time_once "$work/start.empty" "" -- "Empty Window" "$empty"
}

if [ "$parts" = start ] || [ "$parts" = all ]; then
    for _ in $(seq "$warmup"); do start_round; done
    rm -f "$work"/start.*
    for _ in $(seq "$runs"); do start_round; done
    python3 - "$work" "$here/.." <<'PY'
import statistics, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
import goals
med = {}
for name in ("brieflet", "empty"):
    rows = [line.split() for line in open(f"{work}/start.{name}")]
    med[name] = tuple(statistics.median(int(row[i]) / 1000 for row in rows) for i in (0, 1))
print(f"start to window under Xvfb, with a session bus, {len(rows)} runs each (median ms):")
print(f"  {'':34} {'mapped':>8} {'painted':>8}")
print(f"  {'brieflet, 1 KB message':34} {med['brieflet'][0]:8.1f} {med['brieflet'][1]:8.1f}")
print(f"  {'empty Qt window':34} {med['empty'][0]:8.1f} {med['empty'][1]:8.1f}")
goals.check("Linux", "1 KB window / empty Qt window", med["brieflet"][1] / med["empty"][1], "<=", 1.3)
PY
fi

if [ "$parts" = sizes ] || [ "$parts" = all ]; then
    turn_cap=$((cap + (period + 999) / 1000))
    # A case that passed the cap once is not run again: it would only cost the cap each time.
    declare -A capped=()
    for _ in $(seq "$size_runs"); do
        while read -r name _; do
            [ -z "${capped[$name]:-}" ] || continue
            time_once "$work/size.$name" "$work/drops/$name.dat" --cap "$turn_cap" --turns "$period" -- \
                "$caption" "$reader" || capped[$name]=1
        done <"$work/cases"
    done
    for _ in $(seq "$paste_runs"); do
        while read -r name _; do
            [ "$name" != text_1k ] && [ -z "${capped[paste_$name]:-}" ] || continue
            time_once "$work/paste.$name" "" --cap "$turn_cap" --turns "$period" \
                --paste "$work/drops/$name.txt" -- "$caption" "$composer" || capped[paste_$name]=1
        done <"$work/cases"
    done
    python3 - "$work" "$here/.." "$turn_cap" "$period" <<'PY'
import os, statistics, sys
work, cap, period = sys.argv[1], float(sys.argv[3]), int(sys.argv[4])
sys.path.insert(0, sys.argv[2])
import goals
cases = [line.rstrip("\n").split(" ", 1) for line in open(f"{work}/cases")]
def measured(path):
    """The medians of the painted time and of the longest turns (ms, None where some run had
    none), the longest turn of all runs, the median peak memory (MiB) and the number of runs."""
    rows = [line.split() for line in open(path)]
    def median(i):
        values = [int(row[i]) / 1000 for row in rows if row[i] != "-"]
        return statistics.median(values) if len(values) == len(rows) else None
    turns = [int(row[3]) / 1000 for row in rows if row[3] != "-"]
    return (median(1), median(3), max(turns) if turns else None,
            statistics.median(int(row[2]) for row in rows) / 1024, len(rows))
def shown(value, width=8):
    return f"{value:{width}.1f}" if value is not None else f"{'-':>{width}}"
results = {name: measured(f"{work}/size.{name}") for name, _ in cases}
base = results[cases[0][0]][0]
print(f"the reader's window by message, median of up to {max(r[4] for r in results.values())} runs "
      f"(ms; the longest turn in the {period} ms after the first paint; peak memory in MiB):")
print(f"  {'':34} {'painted':>8} {'/ 1 KB':>7} {'turn':>7} {'worst':>7} {'peak':>6}")
for name, label in cases:
    painted, turn, worst, peak, _ = results[name]
    ratio = f"{painted / base:7.2f}" if painted is not None else f"{'> cap':>7}"
    print(f"  {label:34} {shown(painted)} {ratio} {shown(turn, 7)} {shown(worst, 7)} {peak:6.0f}")
for name, label in cases[1:]:
    painted = results[name][0]
    goals.check("Linux", f"{label} / 1 KB window", painted / base if painted is not None and base else None,
                "<=", 1.1 if name.startswith("text_") else 4)
worst = max(cases, key=lambda case: results[case[0]][1] if results[case[0]][1] is not None else float("inf"))
goals.check("Linux", "longest turn after the first paint", results[worst[0]][1], "<", 100, "ms",
            note=f"worst: {worst[1]}")
pastes = {name: measured(f"{work}/paste.{name}") for name, _ in cases[1:] if os.path.exists(f"{work}/paste.{name}")}
print(f"a paste into the composer's message box right after its first paint, median of up to "
      f"{max(r[4] for r in pastes.values())} runs (ms; the longest turn in the {period} ms from the paste; no goal):")
print(f"  {'':34} {'turn':>7} {'worst':>7} {'peak':>6}")
for name, label in cases[1:]:
    if name in pastes:
        _, turn, worst, peak, _ = pastes[name]
        print(f"  {label:34} {shown(turn, 7)} {shown(worst, 7)} {peak:6.0f}")
PY
fi
