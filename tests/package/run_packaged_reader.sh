#!/usr/bin/env bash
# Runs the unpacked reader the way a login does. Called by package_deb.sh through
# tests/support/private_var_tmp.sh, whose /var/tmp is an empty tmpfs, so the drop file written
# here is nobody else's.
#
# usage: run_packaged_reader.sh BRIEFLET WORK_DIR
set -euo pipefail

brieflet=$1
work=$2
drop=/var/tmp/messages.dat

fail() { echo "FAIL: $*" >&2; exit 1; }

# The file system seen at /var/tmp is the topmost one mounted there: on a machine whose /var/tmp
# is a mount point of its own, the private tmpfs lies over the machine's.
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] && [ "$(stat -f -c %T /var/tmp)" = tmpfs ] &&
    [ -z "$(ls -A /var/tmp)" ] || fail "refusing to run: /var/tmp is not a private, empty tmpfs"

# 1. No drop file and no display at all: the reader must end at once, quietly, touching nothing.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$brieflet" >"$work/silent.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/silent.out"; fail "with no drop file the reader ended with $status"; }
[ ! -s "$work/silent.out" ] || { cat "$work/silent.out"; fail "with no drop file the reader printed something"; }
[ -z "$(ls -A /var/tmp)" ] || fail "with no drop file the reader left files in /var/tmp"

# A private X server.
. "$(dirname "$0")/../support/xvfb.sh"
reader_pid=""
cleanup() {
    [ -z "$reader_pid" ] || kill "$reader_pid" 2>/dev/null || true
    xvfb_stop
}
trap cleanup EXIT
xvfb_start "$work/xvfb.log" || fail "Xvfb did not start"

# Waits for a visible window whose title is exactly $1 and prints its id.
find_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# 2. A waiting message: the packaged program loads its window module from the package and shows it.
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello Bob\r\nsee you at noon\r\n' >"$drop"
cp "$drop" "$work/drop.expected"
"$brieflet" >"$work/window.out" 2>&1 &
reader_pid=$!
window=$(find_window "Brieflet - New Message") ||
    { cat "$work/window.out"; fail "no window titled \"Brieflet - New Message\""; }
[ -n "$window" ] || { cat "$work/window.out"; fail "no window titled \"Brieflet - New Message\""; }
[ "$(xdotool getwindowpid "$window")" = "$reader_pid" ] || fail "the window belongs to another process"
import -window root "$work/reader-from-package.png" 2>/dev/null || true
kill "$reader_pid"
wait "$reader_pid" 2>/dev/null || true
reader_pid=""
cmp -s "$drop" "$work/drop.expected" || fail "showing the message changed the drop file"

# 3. A drop file that exists but cannot be read: the error box titled "Brieflet", then status 1.
# Root reads any file, so the reader runs without the capabilities that let it.
chmod 000 "$drop"
setpriv --bounding-set -dac_override,-dac_read_search "$brieflet" >"$work/failure.out" 2>&1 &
reader_pid=$!
box=$(find_window "Brieflet") || { cat "$work/failure.out"; fail "no error box titled \"Brieflet\""; }
[ -n "$box" ] || { cat "$work/failure.out"; fail "no error box titled \"Brieflet\""; }
grep -q "$drop" "$work/failure.out" || { cat "$work/failure.out"; fail "the failure does not name $drop"; }
import -window root "$work/failure-from-package.png" 2>/dev/null || true
xdotool windowfocus --sync "$box" key Return
status=0
for _ in $(seq 100); do
    kill -0 "$reader_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$reader_pid" 2>/dev/null && fail "the reader did not end after its error box was confirmed"
wait "$reader_pid" || status=$?
reader_pid=""
[ "$status" -eq 1 ] || { cat "$work/failure.out"; fail "after the error box the reader ended with $status, not 1"; }
[ -f "$drop" ] || fail "the failed start removed the drop file"
