#!/usr/bin/env bash
# Odd but legal drop files, each at the limit (16 MiB), and what they cost the reader:
#   window: a sender (From) or a recipient (To) of 16 MiB on one line, from the start to the
#           window's first paint against a 1 KB message, with the peak memory (half a second
#           after the paint);
#   save:   "Save Message" of 16 MiB of empty lines, of short lines and of text, until the box
#           that says it is done, against `cp` of the same bytes (bench_save_text, offscreen).
# Times and memory are printed, never judged. Each reader runs in its own mount namespace with a
# tmpfs over /var/tmp that holds its drop file (tests/support/private_var_tmp.sh), on a private
# X server; the files are made in a temporary folder, removed at the end.
#   bench/odd_files.sh [BUILD_DIR]     RUNS=7 (window), SAVE_RUNS=3
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(dirname "$(realpath "$0")")
reader=$build/bin/brieflet
timer=$build/bench/bench_time_to_window
saver=$build/bench/bench_save_text
for program in "$reader" "$timer" "$saver"; do
    [ -x "$program" ] || { echo "build first: $program" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }
runs=${RUNS:-7}
save_runs=${SAVE_RUNS:-3}
private_var_tmp=$here/../tests/support/private_var_tmp.sh

. "$here/../tests/support/xvfb.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

python3 - "$work" <<'PY'
import sys
work, limit = sys.argv[1], 16 << 20
sentence = b"and then we went down to the harbour to look at the boats, all of them "
line = sentence[:-1] + b"\r\n"
def fill(unit, room):
    return unit * (room // len(unit)) + unit[: room % len(unit)]
def write(name, head, body_unit, tail, size=limit):
    with open(f"{work}/{name}.dat", "wb") as f:
        f.write(head + fill(body_unit, size - len(head) - len(tail)) + tail)
message = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="
write("text_1k", message, line, b"\r\n", 1000)
write("from_16m", b"[msg]\r\nfrom=", sentence, b"\r\nto=Bob\r\nmessage=Lunch at one\r\n")
write("to_16m", b"[msg]\r\nfrom=Ann\r\nto=", sentence, b"\r\nmessage=Lunch at one\r\n")
write("empty_lines_16m", message + b"Lunch at one\r\n", b"\r\n", b"")
write("short_lines_16m", message, b"a\r\n", b"")
write("text_16m", message, line, b"")
PY

xvfb_start "$work/xvfb.log" 1280x1024x24 || exit 1
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

for _ in $(seq "$runs"); do
    for name in text_1k from_16m to_16m; do
        "$private_var_tmp" sh -c 'cp "$1" /var/tmp/messages.dat && shift && exec "$@"' sh "$work/$name.dat" \
            "$timer" --cap 20 --linger 500 "Brieflet - New Message" "$reader" >>"$work/window.$name" 2>>"$work/programs.log" ||
            { cat "$work/programs.log" >&2; exit 1; }
    done
done

mkdir "$work/saved"
for _ in $(seq "$save_runs"); do
    rm -f "$work"/saved/*
    QT_QPA_PLATFORM=offscreen "$saver" "$work/saved" "$work"/{empty_lines,short_lines,text}_16m.dat \
        2>>"$work/programs.log" | awk 'NF == 5 && $2 ~ /^[0-9.]+$/' >>"$work/save.rows"
    for name in empty_lines_16m short_lines_16m text_16m; do
        start=$(date +%s%N)
        cp "$work/saved/$name.filled.txt" "$work/saved/$name.cp"
        echo "$name $((($(date +%s%N) - start) / 1000))" >>"$work/cp.rows"
        rm -f "$work/saved/$name.cp"
    done
done

python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
def rows(name):
    return [line.split() for line in open(f"{work}/{name}")]
print(f"the reader's window for a long sender or recipient, median of {len(rows('window.text_1k'))} runs:")
print(f"  {'':28} {'painted ms':>11} {'/ 1 KB':>7} {'peak MiB':>9}")
base = statistics.median(int(r[1]) for r in rows("window.text_1k")) / 1000
for name, label in (("text_1k", "1 KB message"), ("from_16m", "From of 16 MiB"), ("to_16m", "To of 16 MiB")):
    data = rows(f"window.{name}")
    painted = [int(r[1]) / 1000 for r in data if r[1] != "-"]
    peak = statistics.median(int(r[2]) for r in data) / 1024
    if len(painted) < len(data):
        print(f"  {label:28} {'> cap':>11} {'':>7} {peak:9.0f}")
        continue
    median = statistics.median(painted)
    print(f"  {label:28} {median:11.1f} {median / base:7.2f} {peak:9.0f}")
save = {}
for r in rows("save.rows"):
    save.setdefault(r[0], []).append(r)
cp = {}
for r in rows("cp.rows"):
    cp.setdefault(r[0], []).append(int(r[1]) / 1000)
print(f"\"Save Message\" of 16 MiB, ms until its box, median of {len(cp['text_16m'])} runs, against cp of the bytes:")
print(f"  {'':28} {'at once':>9} {'filled':>9} {'cp':>7} {'filled / cp':>12} {'peak MiB':>9}")
for name, label in (("empty_lines_16m", "empty lines"), ("short_lines_16m", "lines of one letter"),
                    ("text_16m", "text")):
    at_once = statistics.median(float(r[1]) for r in save[name])
    filled = statistics.median(float(r[2]) for r in save[name])
    peak = max(int(r[4]) for r in save[name])
    copy = statistics.median(cp[name])
    print(f"  {label:28} {at_once:9.1f} {filled:9.1f} {copy:7.1f} {filled / copy:12.1f} {peak:9d}")
PY
