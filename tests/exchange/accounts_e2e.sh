#!/usr/bin/env bash
# One drop file shared by three accounts, as on a machine where each person has an account:
# Ann saves; Bob's real reader shows it and "Exit and Delete Message" takes it out (the folder is
# sticky, so Bob's reader empties Ann's file); the next start is silent for both; Bob saves a
# reply over it; Cy replaces a waiting message; the owner's delete removes the file; a file Cy
# made private is no message for the others, and their saves say whose it is. Saves and reads
# go through the core's own calls (drop_file_tool), run as each account.
#
# Usage: accounts_e2e.sh DROP_FILE_TOOL BRIEFLET WINDOW_MODULE
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own, as
# real root: acting as three accounts (setpriv) needs it, and the test is skipped without. The
# kernel's fs.protected_* settings are used as they stand and never changed.
set -euo pipefail
tool=$(realpath "$1")
reader=$(realpath "$2")
module=$(realpath "$3")
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
if [ "${BRIEFLET_OUTER_UID:-}" != 0 ]; then
    echo "SKIP: acting as three accounts needs root"
    exit 77
fi
. "$(dirname "$0")/../support/xvfb.sh"

drop=/var/tmp/messages.dat
ann=64101 bob=64102 cy=64103
work=$(mktemp -d)
# The three accounts by name, in this namespace's own /etc/passwd (a copy with them added, bound
# over the machine's only here), so that a failure can name the owner of a file.
cp /etc/passwd "$work/passwd"
for account in ann:$ann bob:$bob cy:$cy; do
    echo "${account%%:*}:x:${account#*:}:${account#*:}::/var/tmp:/bin/sh" >>"$work/passwd"
done
chmod 644 "$work/passwd"
mount --bind "$work/passwd" /etc/passwd
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xvfb_stop
    umount /etc/passwd 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }
echo "kernel: $(sysctl -n fs.protected_regular fs.protected_hardlinks fs.protected_symlinks | paste -sd' ' |
    sed 's/^/protected_regular, _hardlinks, _symlinks = /')"

# The programs, in their installed layout, where every account may run them.
module_in_copy=$work/$(realpath --relative-to="$(dirname "$(dirname "$reader")")" "$module")
mkdir -p "$work/bin" "$(dirname "$module_in_copy")"
cp "$tool" "$reader" "$work/bin/"
cp "$module" "$module_in_copy"
chmod -R a+rX "$work"
tool=$work/bin/$(basename "$tool")
reader=$work/bin/$(basename "$reader")

as() {
    local uid=$1
    shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME=/var/tmp "$@"
}
owner() { stat -c %u "$drop"; }
mode() { stat -c %a "$drop"; }

# A start that finds nothing to show ends at once with 0 and prints nothing; one that shows a
# window would run into the timeout.
silent_start() {
    local status=0
    as "$1" env -u DISPLAY timeout 10 "$reader" >"$work/out" 2>&1 || status=$?
    [ "$status" = 0 ] && [ ! -s "$work/out" ]
}

# 1. Ann saves, with a umask that would keep others out; the file is still everyone's to write.
as $ann sh -c 'umask 077 && exec "$0" save Ann Bob "Lunch at one"' "$tool" >"$work/out" ||
    fail "Ann's save: $(cat "$work/out")"
[ "$(owner)" = $ann ] && [ "$(mode)" = 666 ] && ok "Ann's save: her file, mode 666" ||
    fail "Ann's save: owner $(owner), mode $(mode)"

# 2. Bob's real reader shows it; "Exit and Delete Message" takes it out of Ann's file.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && xvfb_start "$work/xvfb.log"; then
    as $bob "$reader" >"$work/reader.out" 2>&1 &
    reader_pid=$!
    pids+=($reader_pid)
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message$' | head -n1 || true)
    if [ -z "$window" ]; then
        fail "Bob's reader showed no window: $(cat "$work/reader.out")"
    else
        sleep 0.3
        xdotool mousemove --sync --window "$window" 128 300 click 1  # Exit and Delete Message
        status=0
        timeout 10 tail --pid="$reader_pid" -f /dev/null || true
        wait "$reader_pid" || status=$?
        [ "$status" = 0 ] || fail "Bob's reader ended with status $status: $(cat "$work/reader.out")"
    fi
else
    echo "     (no Xvfb or xdotool: Bob's delete goes through the core call)"
    out=$(as $bob "$tool" delete Ann Bob "Lunch at one") || fail "Bob's delete: $out"
fi
if [ ! -e "$drop" ]; then
    ok "Bob's delete removed Ann's file"
elif [ ! -s "$drop" ]; then
    ok "Bob's delete emptied Ann's file (the sticky folder keeps it)"
else
    fail "after Bob's delete the drop file still holds: $(cat "$drop")"
fi

# 3. The next start is silent for both.
silent_start $bob && ok "Bob's next start is silent" || fail "Bob's next start: $(cat "$work/out")"
silent_start $ann && ok "Ann's next start is silent" || fail "Ann's next start: $(cat "$work/out")"

# 4. Bob saves a reply over it; Ann's reader shows it.
out=$(as $bob "$tool" save Bob Ann "Lunch was fine") || fail "Bob's reply: $out"
[ "$(as $ann "$tool" show)" = "Bob|Ann|Lunch was fine" ] && ok "Bob's reply reaches Ann" ||
    fail "Ann sees \"$(as $ann "$tool" show)\""

# 5. A third account replaces the waiting message.
out=$(as $cy "$tool" save Cy Bob "Meeting moved") || fail "Cy's save over Bob's reply: $out"
[ "$(as $bob "$tool" show)" = "Cy|Bob|Meeting moved" ] && ok "Cy replaced the waiting message" ||
    fail "Bob sees \"$(as $bob "$tool" show)\""

# 6. A reader never deletes what it did not show: Ann's delete of her old view keeps Cy's message.
[ "$(as $ann "$tool" delete Bob Ann "Lunch was fine")" = kept ] && [ "$(as $bob "$tool" show)" = "Cy|Bob|Meeting moved" ] &&
    ok "a delete of an older message keeps the newer one" || fail "Cy's message did not survive Ann's stale delete"

# 7. The owner's delete removes the file; the next save creates it afresh, everyone's to write.
out=$(as $ann "$tool" delete Cy Bob "Meeting moved") || fail "Ann's delete: $out"
[ ! -e "$drop" ] && ok "the owner's delete removed the file" || fail "the owner's delete left $(ls -l "$drop")"
out=$(as $cy "$tool" save Cy Ann "New file") || fail "Cy's save into no file: $out"
out=$(as $bob "$tool" save Bob Ann "Over Cy's file") || fail "Bob's save over Cy's new file: $out"
[ "$(owner)" = $cy ] && [ "$(as $ann "$tool" show)" = "Bob|Ann|Over Cy's file" ] &&
    ok "Bob saved over the file Cy created" || fail "owner $(owner), Ann sees \"$(as $ann "$tool" show)\""
silent_start $ann && fail "Ann's reader ended silently with a message waiting" || true

# 8. An account that makes the drop file private (0600, then 000) before anyone else has one: it
#    is no message for the others, whose starts stay silent, and their saves fail saying whose
#    file it is and who can remove it, which leaves the file as it was.
out=$(as $cy "$tool" delete Bob Ann "Over Cy's file") || fail "Cy's delete: $out"
rm -f "$drop"
for private in 600 000; do
    as $cy sh -c 'umask 077 && printf "[msg]\r\nfrom=Cy\r\nto=Cy\r\nmessage=mine\r\n" >"$0" && chmod "$1" "$0"' \
        "$drop" $private
    before=$(md5sum <"$drop")
    silent_start $ann && ok "Ann's start is silent over Cy's $private file" ||
        fail "Ann's start over Cy's $private file: $(cat "$work/out")"
    status=0
    out=$(as $bob "$tool" save Bob Ann "Hello") || status=$?
    expected="could not open for writing $drop: It belongs to another account, cy, and this account may not write it; an administrator can remove it"
    [ "$status" = 1 ] && [ "$out" = "$expected" ] && ok "Bob's save over Cy's $private file says whose it is" ||
        fail "Bob's save over Cy's $private file: status $status, \"$out\""
    [ "$(md5sum <"$drop")" = "$before" ] && [ "$(owner)" = $cy ] && [ "$(mode)" = "$(printf %o $((8#$private)))" ] ||
        fail "Cy's $private file changed: $(ls -l "$drop")"
done
rm -f "$drop"

echo "$failures failed"
[ "$failures" -eq 0 ]
