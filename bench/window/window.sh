#!/usr/bin/env bash
# The reader's time from start to its visible window, when a message is waiting, against a minimal
# Qt Widgets program that shows an empty window and against xmessage showing the same text, as
# ratios of median and mean times measured in one run on one private X server. The three take
# turns, each run in its own private mount namespace with a tmpfs over /var/tmp that holds the
# waiting drop file, so the machine's drop file is neither seen nor touched. A run ends when the
# server maps the program's window; the program is then killed.
#   bench/window/window.sh [BUILD_DIR]        (RUNS=30, WARMUP=3 runs of each not counted)
set -euo pipefail
build=$(realpath "${1:-build}")
reader=$build/bin/brieflet
empty=$build/bench/bench_empty_window
timer=$build/bench/bench_time_to_window
for program in "$reader" "$empty" "$timer"; do
    [ -x "$program" ] || { echo "build first: $program" >&2; exit 2; }
done
for tool in Xvfb xmessage unshare python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
runs=${RUNS:-30}
warmup=${WARMUP:-3}

caption="Brieflet - New Message"
drop_file=$'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n'
shown_text=$'From: Ann\nTo: Bob\n\nLunch at one\nin the canteen'

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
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

unshare_flags=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_flags+=(--map-root-user)

# Prints the microseconds from launch to the mapped window titled $1 of the program that follows.
time_once() {
    unshare "${unshare_flags[@]}" sh -c '
        mount -t tmpfs -o mode=1777 tmpfs /var/tmp &&
        printf "%s" "$1" >/var/tmp/messages.dat &&
        shift && exec "$@"' sh "$drop_file" "$timer" "$@" 2>>"$work/programs.log" ||
        { cat "$work/programs.log" >&2; exit 1; }
}

run_round() {
    time_once "$caption" "$reader" >>"$work/brieflet"
    time_once "Empty Window" "$empty" >>"$work/empty"
    time_once "$caption" xmessage -title "$caption" "$shown_text" >>"$work/xmessage"
}

for _ in $(seq "$warmup"); do run_round; done
rm -f "$work/brieflet" "$work/empty" "$work/xmessage"
for _ in $(seq "$runs"); do run_round; done

python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
times = {name: [int(line) / 1000 for line in open(f"{work}/{name}")]
         for name in ("brieflet", "empty", "xmessage")}
stats = {name: (statistics.median(t), statistics.mean(t), min(t), max(t)) for name, t in times.items()}
print(f"start to mapped window under Xvfb, {len(times['brieflet'])} runs each:")
labels = {"empty": "empty Qt window", "xmessage": "xmessage", "brieflet": "brieflet"}
for name in ("empty", "xmessage", "brieflet"):
    median, mean, low, high = stats[name]
    print(f"  {labels[name]:16} median {median:6.1f} ms  mean {mean:6.1f} ms  (min {low:.1f}, max {high:.1f})")
for name in ("empty", "xmessage"):
    print(f"  brieflet / {labels[name]:16} median {stats['brieflet'][0] / stats[name][0]:5.2f}"
          f"  mean {stats['brieflet'][1] / stats[name][1]:5.2f}")
PY
