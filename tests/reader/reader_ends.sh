#!/bin/sh
# The real reader under a private X server, driven as a person would: "Exit and Delete Message"
# deletes the message and ends with status 0; when the drop file was removed meanwhile, the
# error report appears and, once confirmed, the program ends with status 1. Run inside
# tests/support/private_var_tmp.sh, so the drop file is a private one.
# Usage: reader_ends.sh BRIEFLET
set -eu
brieflet=$1
drop=/var/tmp/messages.dat
[ -n "${BRIEFLET_PRIVATE_VAR_TMP:-}" ] || { echo "run through private_var_tmp.sh" >&2; exit 1; }

. "$(dirname "$0")/../support/xvfb.sh"

reader_pid=""
cleanup() {
    [ -z "$reader_pid" ] || kill "$reader_pid" 2>/dev/null || true
    xvfb_stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "reader_ends: $*" >&2; exit 1; }

xvfb_start || fail "Xvfb did not start"

write_message() {
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at noon?\r\nBring the keys.\r\n' >"$drop"
}

# Starts the reader and presses "Exit and Delete Message" (Command3: 120, 4320, 3615 x 375 twips).
start_and_press_delete() {
    "$brieflet" &
    reader_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message$' | head -n 1)
    [ -n "$window" ] || fail "the reader window did not appear"
    caption=$(xprop -id "$window" _NET_WM_NAME)
    [ "$caption" = '_NET_WM_NAME(UTF8_STRING) = "Brieflet - New Message"' ] || fail "caption: $caption"
    [ "${1:-}" != remove-first ] || rm -f "$drop"
    xdotool mousemove --window "$window" 128 300 click 1
}

wait_for_end() {
    status=0
    tries=0
    while kill -0 "$reader_pid" 2>/dev/null; do
        tries=$((tries + 1)); [ "$tries" -lt 200 ] || fail "the reader did not end"; sleep 0.05
    done
    wait "$reader_pid" || status=$?
    reader_pid=""
}

write_message
start_and_press_delete
wait_for_end
[ "$status" -eq 0 ] || fail "deleting ended with status $status, not 0"
[ ! -e "$drop" ] || fail "the drop file is still there after deleting"

# A NUL byte in the message: the window gets every byte, so the message it shows is the one in
# the file, and deleting removes it.
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch\000 at noon?\r\n' >"$drop"
start_and_press_delete
wait_for_end
[ "$status" -eq 0 ] || fail "deleting a message holding a NUL byte ended with status $status, not 0"
[ ! -e "$drop" ] || fail "a message holding a NUL byte was not deleted"

write_message
start_and_press_delete remove-first
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet$' | head -n 1)
[ -n "$box" ] || fail "no error report appeared when the drop file was gone"
kill -0 "$reader_pid" 2>/dev/null || fail "the reader ended before the report was confirmed"
xdotool windowfocus --sync "$box" key Return
wait_for_end
[ "$status" -eq 1 ] || fail "a failed delete ended with status $status, not 1"
echo "reader_ends: delete ends with 0 (a NUL byte in the message too), a failed delete reports and ends with 1"
