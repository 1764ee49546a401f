#!/usr/bin/env bash
# The real composer given a message longer than the drop file holds, as a person would make one:
# a line typed, then copied and pasted after itself until the message is over 64 KiB. "Exit and
# Save Message" then shows one box titled "Briefpen" (its text is checked in ComposerTests), the
# window stays open afterwards, and the message waiting in the drop file is left byte for byte.
#
# Usage: too_long_e2e.sh BRIEFPEN WORK_DIR
# Run it inside tests/support/private_var_tmp.sh (CTest does). On a failure it leaves
# failure.png in WORK_DIR.
set -euo pipefail
briefpen=$1
work=$2
drop=/var/tmp/messages.dat
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL: run through private_var_tmp.sh" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
. "$(dirname "$0")/../support/xvfb.sh"
pen=""
trap '[ -z "$pen" ] || kill "$pen" 2>/dev/null || true' EXIT
fail() {
    echo "FAIL: $*" >&2
    import -window root "$work/failure.png" 2>/dev/null || true
    exit 1
}
xvfb_start "$work/xvfb.log" || fail "Xvfb did not start"

printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\n' >"$drop"
cp "$drop" "$work/before.dat"
"$briefpen" 2>"$work/briefpen.log" &
pen=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message$' | head -n1)
[ -n "$win" ] || fail "briefpen showed no window"
sleep 0.3
click_at() { xdotool mousemove --sync --window "$win" "$1" "$2" click 1; sleep 0.2; }
click_at 120 81
xdotool type --delay 30 Ann
click_at 120 97
xdotool type --delay 30 Bob
click_at 128 204
xdotool type --delay 20 "and then we went down to the harbour"
xdotool key Return
# 37 bytes, doubled 11 times: 75,776 bytes.
for _ in $(seq 11); do
    xdotool key --delay 50 ctrl+a ctrl+c ctrl+End ctrl+v
done
sleep 0.5
click_at 128 292

box=""
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --pid "$pen" --name '^Briefpen$' 2>/dev/null | head -n1) || true
    [ -n "$box" ] && break
    kill -0 "$pen" 2>/dev/null || fail "briefpen ended instead of refusing the message"
    sleep 0.1
done
[ -n "$box" ] || fail "no box titled Briefpen after Exit and Save Message"
cmp -s "$work/before.dat" "$drop" || fail "the drop file changed"
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 0.5
kill -0 "$pen" 2>/dev/null || fail "briefpen ended after the box"
xdotool search --onlyvisible --pid "$pen" --name '^Brieflet - New Message$' >/dev/null || fail "the composer's window is gone"
cmp -s "$work/before.dat" "$drop" || fail "the drop file changed"
echo "PASS"
