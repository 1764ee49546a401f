#!/usr/bin/env bash
# The watch mode's idle cost on Linux: the watcher (brieflet --watch) and a C program that only
# waits on the same signals through sd-bus (bench_sdbus_waiter) run side by side for 60 s with
# nothing happening; then the person comes back to the session a few times, with nothing
# waiting. Printed: the CPU time each used while idle (the goal: none), the peak resident memory
# of each after all of it (the goal: at most 5 MiB for the watcher) and the ratios. logind
# (python3-dbusmock's template) runs on a private system bus and the session bus is private too,
# in a private mount namespace with an empty /var/tmp.
#   bench/watch/watch_linux.sh [BUILD_DIR]      IDLE=SECONDS changes the 60 s
set -euo pipefail
build=$(realpath "${1:-build}")
reader=$build/bin/brieflet
reference=$build/bench/bench_sdbus_waiter
[ -x "$reader" ] && [ -x "$reference" ] || { echo "build first: $reader, $reference" >&2; exit 2; }
if [ "${BRIEFLET_PRIVATE_VAR_TMP:-}" != 1 ]; then
    exec "$(dirname "$0")/../../tests/support/private_var_tmp.sh" bash "$0" "$build"
fi
idle=${IDLE:-60}
. "$(dirname "$0")/../../tests/support/private_bus.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
for bus in DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS; do
    private_bus_start "$bus" "$work" || exit 1
    pids+=("$BUS_PID")
done
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_SESSION_ID=c1
/usr/bin/python3 -m dbusmock --system -t logind >/dev/null 2>&1 &
pids+=($!)
gdbus wait --system --timeout 20 org.freedesktop.login1
session=/org/freedesktop/login1/session/c1
gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
    -m org.freedesktop.DBus.Mock.AddSession c1 seat0 "$(id -u)" person true >/dev/null

"$reference" & pids+=($!); ref=$!
"$reader" --watch & pids+=($!); watcher=$!
sleep 2  # both are waiting by then, and the watcher's login check has ended
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ref_before=$(ticks "$ref") watcher_before=$(ticks "$watcher")
sleep "$idle"
ref_idle=$(( $(ticks "$ref") - ref_before )) watcher_idle=$(( $(ticks "$watcher") - watcher_before ))
for _ in 1 2 3; do
    for locked in true false; do
        gdbus call --system -d org.freedesktop.login1 -o "$session" \
            -m org.freedesktop.DBus.Mock.UpdateProperties org.freedesktop.login1.Session "{'LockedHint': <$locked>}" >/dev/null
    done
done
sleep 1
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
ref_peak=$(peak_kib "$ref") watcher_peak=$(peak_kib "$watcher")

python3 - "$(dirname "$(realpath "$0")")/.." "$idle" "$(getconf CLK_TCK)" "$ref_idle" "$watcher_idle" \
    "$ref_peak" "$watcher_peak" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import goals
idle, tick = int(sys.argv[2]), 1000 / int(sys.argv[3])
ref_idle, watcher_idle, ref_peak, watcher_peak = map(int, sys.argv[4:8])
print(f"the watch mode, {idle} s idle, then three unlocks with nothing waiting:")
print(f"  CPU time while idle: sd-bus waiter in C {ref_idle * tick:.0f} ms, brieflet --watch {watcher_idle * tick:.0f} ms")
print(f"  peak memory: sd-bus waiter in C {ref_peak} KiB, brieflet --watch {watcher_peak} KiB, "
      f"ratio {watcher_peak / ref_peak:.2f}; / 5 MiB: {watcher_peak / 5120:.2f}")
goals.check("Linux", f"watcher CPU time over {idle} s idle", watcher_idle * tick, "<=", 0, "ms")
goals.check("Linux", "watcher peak memory", watcher_peak / 1024, "<=", 5, "MiB")
PY
