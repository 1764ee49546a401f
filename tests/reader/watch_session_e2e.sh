#!/usr/bin/env bash
# The reader's watch mode (brieflet --watch) and its one window per session, as the real
# programs meet them: logind (python3-dbusmock's template) on a private system bus, the screen
# savers on a private session bus, a private X server. The login check at once; each way back to
# the session (unlock, switching back, either screen saver's end) checks again, and only this
# session's; a start while the window shows brings that window to the front and ends, in this
# session only; the watch ends with the session; without logind it is the login check alone.
#
# Usage: watch_session_e2e.sh BRIEFLET
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own.
set -euo pipefail
reader=$(realpath "$1")
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../support/private_bus.sh"

drop=/var/tmp/messages.dat
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do pkill -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

xvfb_start "$work/xvfb.log" || { echo "FAIL Xvfb did not start"; exit 1; }

# Two private buses, neither of them the machine's; the session's private folder is the test's.
start_bus() {  # VARIABLE
    private_bus_start "$1" "$work" || { echo "FAIL the private bus did not start"; exit 1; }
    pids+=("$BUS_PID")
    bus_pid=$BUS_PID
}
start_bus DBUS_SYSTEM_BUS_ADDRESS
system_bus=$bus_pid
start_bus DBUS_SESSION_BUS_ADDRESS
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_SESSION_ID=c1

mock() {  # NAME ARGS...: a python3-dbusmock object, waited for on its bus
    local name=$1 bus=--session
    shift
    [ "$1" != --system ] || bus=--system
    /usr/bin/python3 -m dbusmock "$@" >/dev/null 2>&1 &
    pids+=($!)
    gdbus wait "$bus" --timeout 20 "$name" || { echo "FAIL $name did not come up"; exit 1; }
}
mock org.freedesktop.login1 --system -t logind -l "$work/logind.log"
mock org.gnome.ScreenSaver -t gnome_screensaver
mock org.freedesktop.ScreenSaver org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver

login1() {  # PATH METHOD ARGS...
    local path=$1 method=$2
    shift 2
    gdbus call --system -d org.freedesktop.login1 -o "$path" -m "$method" "$@" >/dev/null
}
manager=/org/freedesktop/login1
login1 $manager org.freedesktop.DBus.Mock.AddSession c1 seat0 "$(id -u)" person true
login1 $manager org.freedesktop.DBus.Mock.AddSession c2 seat1 "$(id -u)" person true
login1 $manager org.freedesktop.DBus.Mock.AddSession c3 seat2 "$(id -u)" person true
# A process outside any XDG_SESSION_ID is found by its own process: here always session c2.
login1 $manager org.freedesktop.DBus.Mock.AddMethod org.freedesktop.login1.Manager GetSessionByPID u o \
    'ret = dbus.ObjectPath("/org/freedesktop/login1/session/c2")'

session_set() {  # SESSION PROPERTY true|false
    login1 "$manager/session/$1" org.freedesktop.DBus.Mock.UpdateProperties org.freedesktop.login1.Session \
        "{'$2': <$3>}"
}
saver_active() {  # gnome|freedesktop true|false
    if [ "$1" = gnome ]; then
        gdbus call --session -d org.gnome.ScreenSaver -o /org/gnome/ScreenSaver \
            -m org.gnome.ScreenSaver.SetActive "$2" >/dev/null
    else
        gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \
            -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.ScreenSaver ActiveChanged b "[<$2>]" >/dev/null
    fi
}
plant() { printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\n' >"$drop"; }

windows() { xdotool search --onlyvisible --name '^Brieflet - New Message$' 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
# Waits (up to 10 s) for the number of reader windows to become $1; says whether it did.
wait_windows() {
    for _ in $(seq 100); do [ "$(window_count)" -eq "$1" ] && return 0; sleep 0.1; done
    return 1
}
# Waits until no check of the watcher is running any more but the one window's, if any.
settle() {  # WATCHER_PID WINDOWS
    local expected=${2:-0}
    sleep 0.5
    for _ in $(seq 100); do
        [ "$(pgrep -c -P "$1" || true)" -le "$expected" ] && return 0
        sleep 0.1
    done
    return 1
}
close_windows() {  # the windows' programs ended (SIGTERM), the message left in place
    local pid
    for pid in $(windows | xargs -r -n1 xdotool getwindowpid 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    wait_windows 0 || fail "a reader window did not close"
}

# Starts a watcher with the environment changes in "$@" and waits until it watches: its last
# question to logind is the session's Active.
start_watcher() {
    local before
    before=$(grep -c 'Get .*login1.Session.Active' "$work/logind.log" || true)
    env "$@" "$reader" --watch >>"$work/watcher.out" 2>&1 &
    watcher=$!
    pids+=($watcher)
    for _ in $(seq 100); do
        [ "$(grep -c 'Get .*login1.Session.Active' "$work/logind.log" || true)" -gt "$before" ] && return 0
        sleep 0.1
    done
    fail "the watcher did not start watching"
}

# Nothing waiting: the login check is silent, the watcher stays, and coming back shows nothing.
rm -f "$drop"
start_watcher
settle "$watcher" || fail "the login check did not end"
session_set c1 LockedHint true; session_set c1 LockedHint false
saver_active gnome true; saver_active gnome false
settle "$watcher" || fail "a check with nothing waiting did not end"
if [ "$(window_count)" -ne 0 ]; then fail "nothing waiting: a window showed"
elif ! kill -0 "$watcher" 2>/dev/null; then fail "nothing waiting: the watcher ended"
else ok "nothing waiting: no window, the watcher stays"; fi

# One watcher per session: a second one does the login check and ends with its status.
"$reader" --watch >>"$work/watcher.out" 2>&1 &
second=$!
pids+=($second)
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then fail "a second watcher in the session stayed"
elif ! wait "$second"; then fail "the second watcher ended with a failure"
elif ! kill -0 "$watcher" 2>/dev/null; then fail "the first watcher ended beside the second"
else ok "a second watcher in the session: the login check, then the end"; fi

# A message left meanwhile: each way back to the session shows it, in one window. The person is
# away (the first change), then back (the second).
plant
ways_back=(
    "unlock|session_set c1 LockedHint true|session_set c1 LockedHint false"
    "switching back to the session|session_set c1 Active false|session_set c1 Active true"
    "GNOME's screen saver ending|saver_active gnome true|saver_active gnome false"
    "the freedesktop screen saver ending|saver_active freedesktop true|saver_active freedesktop false"
)
for entry in "${ways_back[@]}"; do
    IFS='|' read -r name away back <<<"$entry"
    $away
    if [ "$(window_count)" -ne 0 ]; then fail "$name: a window showed when the person left"; continue; fi
    $back
    if wait_windows 1; then ok "$name: the window"; else fail "$name: $(window_count) windows, not 1"; fi
    close_windows
done

# Unlocked while the window shows: the window comes to the front, and it stays one. Another
# window covers it first.
session_set c1 LockedHint true; session_set c1 LockedHint false
wait_windows 1 || fail "no window after unlock"
window=$(windows | head -n 1)
xlogo -geometry 1024x768+0+0 &
pids+=($!)
cover=$(timeout 10 xdotool search --sync --onlyvisible --class xlogo | head -n 1)
xdotool windowfocus --sync "$cover" windowraise "$cover" 2>/dev/null || true
session_set c1 LockedHint true; session_set c1 LockedHint false
# The top-level windows, the topmost first; the test runs no window manager, so they are the
# programs' own.
topmost() { xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+ "' | head -n 1 | grep -oE '0x[0-9a-f]+'; }
for _ in $(seq 100); do [ "$(topmost)" = "$(printf '0x%x' "$window")" ] && break; sleep 0.1; done
settle "$watcher" 1 || fail "the second unlock's check did not end"
if [ "$(window_count)" -ne 1 ]; then fail "a second unlock while it shows: $(window_count) windows"
elif [ "$(topmost)" != "$(printf '0x%x' "$window")" ]; then
    fail "a second unlock while it shows: the window was not brought to the front"
else ok "a second unlock while it shows: one window, brought to the front"; fi

# Starts by hand and from the menu while it shows: each ends with 0 and leaves one window; so do
# two at once after it is closed. Another session (another XDG_SESSION_ID, another display) is
# not affected.
for start in "" --from-menu; do
    status=0
    timeout 20 "$reader" $start || status=$?
    if [ "$status" -ne 0 ] || [ "$(window_count)" -ne 1 ]; then
        fail "a start ${start:-by hand} while it shows: status $status, $(window_count) windows"
    else ok "a start ${start:-by hand} while it shows: status 0, one window"; fi
done
env XDG_SESSION_ID=c9 "$reader" &
pids+=($!)
if wait_windows 2; then ok "another session: a window of its own"; else fail "another session: $(window_count) windows"; fi
close_windows
"$reader" & first=$!
"$reader" & second=$!
pids+=($first $second)
# One of them finds the other's window and ends.
for _ in $(seq 200); do kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
wait_windows 1 || true
if [ "$(window_count)" -eq 1 ]; then ok "two starts at once: one window"; else fail "two starts at once: $(window_count) windows"; fi
close_windows
# (Qt then makes a runtime folder of its own in TMPDIR: the test's.)
env -u XDG_RUNTIME_DIR TMPDIR="$work" "$reader" &
pids+=($!)
if wait_windows 1; then ok "no XDG_RUNTIME_DIR: the window"; else fail "no XDG_RUNTIME_DIR: $(window_count) windows"; fi
close_windows

# The watcher itself never loads a window library, however many windows its checks showed.
if grep -qE 'libQt|brieflet-window' "/proc/$watcher/maps"; then fail "the watcher loaded Qt or the window module"
else ok "the watcher loaded no window library"; fi

# Only this session's ways back count: the watcher of c1 ignores c2, and a watcher started
# outside any XDG_SESSION_ID finds its session (c2) by its process.
session_set c2 LockedHint true; session_set c2 LockedHint false
settle "$watcher" || true
if [ "$(window_count)" -eq 0 ]; then ok "another session's unlock: no window"; else fail "another session's unlock: a window"; fi
c1_watcher=$watcher
start_watcher -u XDG_SESSION_ID
wait_windows 1 || fail "the login check of the second watcher: no window"
close_windows
session_set c2 Active false; session_set c2 Active true
if wait_windows 1; then ok "a watcher found by its process: the window"; else fail "a watcher found by its process: no window"; fi
close_windows

# The end: the session removed or closing, an ending signal, the system bus gone; each ends the
# watch with 0. Without logind, and without any system bus, the login check alone.
ended_with_zero() {  # WATCHER_PID NAME
    local status=0
    timeout 10 tail --pid="$1" -f /dev/null || true
    if kill -0 "$1" 2>/dev/null; then fail "$2: the watcher is still running"; return; fi
    wait "$1" || status=$?
    if [ "$status" -eq 0 ]; then ok "$2: the watcher ended with 0"; else fail "$2: status $status"; fi
}
rm -f "$drop"
login1 $manager org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager SessionRemoved so \
    "[<'c2'>, <objectpath '$manager/session/c2'>]"
ended_with_zero "$watcher" "the session removed"
kill -0 "$c1_watcher" 2>/dev/null || fail "another session's end ended this session's watcher"
for signal in TERM HUP; do
    # In a session of its own: c1 has its watcher still.
    start_watcher XDG_SESSION_ID=c3
    kill -"$signal" "$watcher"
    ended_with_zero "$watcher" "SIG$signal"
done
# A session logged out stays "closing" while any process of it lives, the watchers included.
login1 "$manager/session/c1" org.freedesktop.DBus.Mock.UpdateProperties org.freedesktop.login1.Session \
    "{'State': <'closing'>, 'Active': <false>}"
ended_with_zero "$c1_watcher" "the session closing"
start_watcher
kill "$system_bus"
ended_with_zero "$watcher" "the system bus gone"

for entry in "no system bus|unix:path=$work/no-such-bus" "a system bus without logind|$DBUS_SESSION_BUS_ADDRESS"; do
    name=${entry%%|*}
    bus=${entry#*|}
    rm -f "$drop"
    status=0
    timeout 10 env DBUS_SYSTEM_BUS_ADDRESS="$bus" "$reader" --watch 2>"$work/err" || status=$?
    if [ "$status" -ne 0 ]; then fail "$name, nothing waiting: status $status, not 0: $(cat "$work/err")"
    else ok "$name, nothing waiting: the login check, then the end"; fi
done
plant
env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-such-bus" "$reader" --watch &
alone=$!
pids+=($alone)
# "Exit and Delete Message" (Command3: 120, 4320, 3615 x 375 twips) ends the window with 0.
if wait_windows 1; then
    xdotool mousemove --window "$(windows | head -n 1)" 128 300 click 1
else
    fail "no system bus, a message waiting: no window"
fi
status=0
timeout 10 tail --pid="$alone" -f /dev/null || true
kill -0 "$alone" 2>/dev/null && fail "no system bus: the watcher stayed after the window"
wait "$alone" || status=$?
[ "$status" -eq 0 ] && ok "no system bus, a message waiting: the window, then the end" \
    || fail "no system bus, a message waiting: status $status"

[ "$failures" -eq 0 ] || { echo "watch_session_e2e: $failures failures"; cat "$work/watcher.out"; exit 1; }
