#!/usr/bin/env bash
# The time from start to a visible window, as ratios of medians measured in one run.
#   start:  the reader (a short message waiting) and the composer, against a minimal Qt program
#           that shows an empty window, the same window with one text label, and xmessage
#           showing the reader's text. The five take turns.
#   sizes:  the reader with messages of 1 KB, 1 MB and the drop file's limit, and with shapes
#           that a paste can make (one line without a break opportunity, many short lines,
#           empty lines, nothing but CRs), against the 1 KB message, with peak memory; and the
#           same texts pasted into the composer's message box, timed until it is painted again,
#           with the longest turn of its event loop while the rest goes in, and until all is in.
# Each run is timed by bench_time_to_window (see there): the map and the first paint of the
# program's own window. Everything runs inside one private session bus (dbus-run-session, as
# in a login session, and ended with it) on a private X server (Xvfb -displayfd); every program
# runs in its own mount namespace with a tmpfs over /var/tmp that holds its drop file, so the
# machine's drop file is neither seen nor touched, and its whole process group is ended.
#   bench/window/window.sh [BUILD_DIR] [start|sizes|all]
#   RUNS=30 WARMUP=3 (start), SIZE_RUNS=15 (sizes), CAP=10 seconds for one window at most,
#   LIMIT=16777216 bytes of the largest drop file.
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
label=$build/bench/bench_label_window
timer=$build/bench/bench_time_to_window
for program in "$reader" "$composer" "$empty" "$label" "$timer"; do
    [ -x "$program" ] || { echo "build first: $program" >&2; exit 2; }
done
for tool in Xvfb xmessage unshare python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
runs=${RUNS:-30}
warmup=${WARMUP:-3}
size_runs=${SIZE_RUNS:-15}
cap=${CAP:-10}
limit=${LIMIT:-16777216}

caption="Brieflet - New Message"
short_drop=$'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n'
shown_text=$'From: Ann\nTo: Bob\n\nLunch at one\nin the canteen'

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

private_var_tmp=$here/../../tests/support/private_var_tmp.sh

# Appends "MAPPED PAINTED PEAK" to the file $1 for the program that follows, titled $3, started
# with the drop file $2 ("" for none) waiting. Returns 3 when the cap passed first.
time_once() {
    local out=$1 drop=$2 title=$3 status=0
    shift 3
    "$private_var_tmp" sh -c '
        { [ -z "$1" ] || cp "$1" /var/tmp/messages.dat; } &&
        shift && exec "$@"' sh "$drop" "$timer" --cap "$cap" "$title" "$@" >>"$out" 2>>"$work/programs.log" ||
        status=$?
    case $status in
    0 | 3) return $status ;;
    *) cat "$work/programs.log" >&2; exit 1 ;;
    esac
}

printf '%s' "$short_drop" >"$work/short.dat"

start_round() {
    time_once "$work/start.brieflet" "$work/short.dat" "$caption" "$reader"
    time_once "$work/start.briefpen" "" "$caption" "$composer"
    time_once "$work/start.empty" "" "Empty Window" "$empty"
    time_once "$work/start.label" "" "One Label" "$label"
    time_once "$work/start.xmessage" "" "$caption" xmessage -title "$caption" "$shown_text"
}

if [ "$parts" = start ] || [ "$parts" = all ]; then
    for _ in $(seq "$warmup"); do start_round; done
    rm -f "$work"/start.*
    for _ in $(seq "$runs"); do start_round; done
    python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
names = {"empty": "empty Qt window", "label": "one-label Qt", "xmessage": "xmessage",
         "brieflet": "brieflet", "briefpen": "briefpen"}
med = {}
for name in names:
    rows = [line.split() for line in open(f"{work}/start.{name}")]
    med[name] = tuple(statistics.median(int(row[i]) / 1000 for row in rows) for i in (0, 1))
    count = len(rows)
print(f"start to window under Xvfb, with a session bus, {count} runs each (median ms):")
print(f"  {'':18} {'mapped':>8} {'painted':>8}")
for name, label in names.items():
    print(f"  {label:18} {med[name][0]:8.1f} {med[name][1]:8.1f}")
print(f"  {'ratio':18} {'mapped':>8} {'painted':>8}")
for program in ("brieflet", "briefpen"):
    for ref in ("empty", "label", "xmessage"):
        label = f"{program} / {names[ref]}"
        print(f"  {label:32} {med[program][0] / med[ref][0]:5.2f} {med[program][1] / med[ref][1]:8.2f}")
PY
fi

if [ "$parts" = sizes ] || [ "$parts" = all ]; then
    mkdir "$work/drops"
    python3 "$here/make_drop_files.py" "$work/drops" "$limit" >"$work/cases"
    # A case that passed the cap once is not run again: it would only cost the cap each time.
    declare -A capped=()
    for _ in $(seq "$size_runs"); do
        while read -r name _; do
            [ -z "${capped[$name]:-}" ] || continue
            time_once "$work/size.$name" "$work/drops/$name.dat" "$caption" "$reader" || capped[$name]=1
        done <"$work/cases"
    done
    python3 - "$work" "$cap" <<'PY'
import statistics, sys
work, cap = sys.argv[1], float(sys.argv[2])
cases = [line.rstrip("\n").split(" ", 1) for line in open(f"{work}/cases")]
results = {}
for name, _ in cases:
    rows = [line.split() for line in open(f"{work}/size.{name}")]
    def median(i):
        values = [int(row[i]) / 1000 for row in rows if row[i] != "-"]
        return statistics.median(values) if len(values) == len(rows) else None
    results[name] = (median(0), median(1), statistics.median(int(row[2]) for row in rows) / 1024, len(rows))
base = results[cases[0][0]][1]
print(f"the reader's window by message, median ms of up to {max(r[3] for r in results.values())} runs, "
      f"peak memory in MiB:")
print(f"  {'':34} {'mapped':>8} {'painted':>8} {'/ 1 KB':>7} {'peak':>7}")
def shown(value):
    return f"{value:8.1f}" if value is not None else f"{'> cap':>8}"
for name, label in cases:
    mapped, painted, peak, _ = results[name]
    ratio = f"{painted / base:7.2f}" if painted is not None else f"{'> ' + format(cap / base * 1000, '.0f'):>7}"
    at = "" if painted is not None else f"   (cap {cap:g} s, peak at the cap)"
    print(f"  {label:34} {shown(mapped)} {shown(painted)} {ratio} {peak:7.0f}{at}")
PY
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_paste_text" "$work/drops"
fi
