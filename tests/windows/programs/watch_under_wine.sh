#!/usr/bin/env bash
# The reader's watch mode (Brieflet.exe --watch) and its one window per session, under Wine: the
# real program in a prefix of its own under WORK, on a private X server, driven and watched by
# the test driver inside the same prefix (WindowDriver.cpp). Wine tells a program of no session
# change of its own, so the driver sends the watcher's window the message the system would
# (WM_WTSSESSION_CHANGE). Every wait is for a condition: a window shown or gone, a process ended.
#
# Usage: watch_under_wine.sh ARCH BUILD_ROOT WORK
#   ARCH x86_64 or i686 (the 32-bit program under the 32-bit loader); both run every case.
set -euo pipefail
arch=$1 root=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
. "$here/../../support/xvfb.sh"
. "$here/../wine_session.sh"

bin=$root/$arch/bin
driver_exe=$root/$arch/tests/windows/programs/window_driver.exe
reader=$bin/Brieflet.exe
for f in "$reader" "$driver_exe"; do
    [ -f "$f" ] || { echo "build first: $f" >&2; exit 2; }
done

trap wine_session_end EXIT
trap 'exit 1' INT TERM HUP
. "$here/cases.sh"

drop=""
message() { printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=%s\r\n' "$1" >"$drop"; }

# A Wine process started here, by its Linux process id: started, ended within 20 s (its exit
# status then in $status), still running.
start() {  # VARIABLE PROGRAM_ARGUMENT...
    local -n started_pid=$1
    shift
    "$wine" "$@" </dev/null >>"$work/programs.log" 2>&1 &
    started_pid=$!
}
ended() { wait_ended "$1"; }
running() { kill -0 "$1" 2>/dev/null; }

watcher=""
# The watcher is there and has nothing deciding; the window shows or not, as $1 says.
settled() {  # shown|none
    run_driver watcher 0 || fail "no watcher"
    running "$watcher" || fail "the watcher ended"
    run_driver checks-ended || fail "a check did not end"
    if [ "$1" = shown ]; then
        expect 1 forms
    else
        expect 0 forms
    fi
}
close_form() {
    run_driver close
    run_driver gone-form || fail "the window did not close"
}

# --- the cases ------------------------------------------------------------------------------

watch_start() {
    begin "watch start, nothing waiting"
    rm -f "$drop"
    start watcher "$reader" --watch
    run_driver watcher 30 || { fail "no watcher window"; return 1; }
    settled none

    begin "watch start with a message: the window at once"
    # The session has its watcher: a second one does the login check and ends with its status.
    local second
    message "at login"
    start second "$reader" --watch
    run_driver wait-form 30 || fail "no window at the watch start"
    expect "at login" text reader Text1
    running "$second" || fail "the second watcher ended while its check showed the window"
    close_form
    ended "$second"
    [ "$status" = 0 ] || fail "the second watcher ended with $status"
    settled none
}

come_back() {
    local event
    for event in unlock console-connect remote-connect; do
        begin "$event with a message"
        message "$event"
        run_driver session-change "$event"
        run_driver wait-form 30 || { fail "no window after $event"; continue; }
        expect "$event" text reader Text1
        settled shown
        close_form
    done

    begin "lock with a message, unlock with none"
    # Locking is no coming back; an unlock with nothing waiting shows nothing.
    message "lock"
    run_driver session-change lock
    settled none
    rm -f "$drop"
    run_driver session-change unlock
    settled none
}

# While the window shows, another come-back or a start by hand brings it to the front (restored
# when minimised) and makes no second window; the start ends with 0.
while_shown() {
    begin "while the window shows"
    message "shown"
    run_driver session-change unlock
    run_driver wait-form 30 || { fail "no window"; return; }
    local how hand
    for how in unlock by-hand from-menu; do
        run_driver minimize
        case $how in
        unlock) run_driver session-change unlock ;;
        by-hand | from-menu)
            if [ "$how" = by-hand ]; then start hand "$reader"; else start hand "$reader" --from-menu; fi
            ended "$hand"
            [ "$status" = 0 ] || fail "a start $how ended with $status"
            ;;
        esac
        local state
        state=$(run_driver front) || fail "$how: the window is not brought to the front: $state"
        settled shown
        expect shown text reader Text1
    done
    run_driver no-box 0.5 || fail "a box beside the window"
    close_form
    rm -f "$drop"
}

# A come-back while a check is still deciding gets one more check after it. The first check
# reports a drop file too large and waits for its box to be answered; the message saved
# meanwhile shows after the box.
while_deciding() {
    begin "a come-back while a check decides"
    head -c 70000 /dev/zero | tr '\0' a >"$drop"
    run_driver session-change unlock
    # Left open: the check is still deciding.
    run_driver box-icon Brieflet 30 >/dev/null || { fail "no report of a drop file too large"; return; }
    ! run_driver checks-ended 0 || fail "the check that shows the report is not seen running"
    run_driver session-change unlock
    expect 0 forms
    message "after the report"
    run_driver box Brieflet >/dev/null || fail "the report could not be answered"
    run_driver wait-form 30 || { fail "the come-back during the check was lost"; return; }
    expect "after the report" text reader Text1
    settled shown
    close_form
    rm -f "$drop"
}

ends_with_session() {
    begin "the session's end"
    run_driver session-change logoff
    run_driver watcher-gone || fail "the watcher stayed after the log-off"
    ended "$watcher"
    [ "$status" = 0 ] || fail "the watcher ended with $status"
}

# Turned off for this user (HKCU\Software\Brieflet, Watch = 0): the login check, then the end.
turned_off() {
    begin "turned off for this user"
    wine_reg 'HKCU\Software\Brieflet' Watch 0 REG_DWORD
    local off
    rm -f "$drop"
    start off "$reader" --watch
    ended "$off"
    [ "$status" = 0 ] || fail "nothing waiting: ended with $status"
    message "turned off"
    start off "$reader" --watch
    run_driver wait-form 30 || fail "no window at the login check"
    expect "turned off" text reader Text1
    ! run_driver watcher 0 || fail "a watcher although turned off"
    close_form
    ended "$off"
    [ "$status" = 0 ] || fail "ended with $status after the window"
    rm -f "$drop"
    wine_run "$WINE64" reg delete 'HKCU\Software\Brieflet' /v Watch /f >/dev/null ||
        fail "the setting could not be removed"
}

# --- the run --------------------------------------------------------------------------------

xvfb_start "$work/xvfb.log" || exit 1
wine_session_start "$work"
drop=$DRIVE_C/windows/messages.dat
use_loader
rm -rf "$drop"

if watch_start; then
    come_back
    while_shown
    while_deciding
    ends_with_session
fi
turned_off

if [ "$failures" -ne 0 ]; then
    echo "$failures failures; the programs' output:" >&2
    tail -n 30 "$work/programs.log" >&2 || true
    exit 1
fi
echo "all cases passed ($arch)"
