#!/usr/bin/env bash
# The real reader's start-up decision, seen from outside: with nothing to show it ends by itself
# with status 0, shows no window and leaves the drop file byte for byte as it was; a waiting
# message opens its window; a drop file it may not read gives the error report and status 1.
# Started from its menu entry (--from-menu) with nothing waiting, it says so in one box instead.
#
# Usage: reader_start_e2e.sh BRIEFLET WINDOW_MODULE
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own; it
# starts a private X server.
set -euo pipefail
reader=$(realpath "$1")
module=$(realpath "$2")
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
. "$(dirname "$0")/../support/xvfb.sh"

drop=/var/tmp/messages.dat
work=$(mktemp -d)
copy=""
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xvfb_stop
    rm -rf "$work" ${copy:+"$copy"}
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

xvfb_start "$work/xvfb.log" || { echo "FAIL Xvfb did not start"; exit 1; }

# Prints the id of a visible window named $1 that shows up within $2 tenths of a second.
window_named() {
    local w
    for _ in $(seq "$2"); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# Starts the reader (the command in "$@"), confirms the error report it should show and sets
# status to its exit status, "none (still running)" or "no report".
status_after_report() {
    status=0
    "$@" >"$work/out" 2>&1 &
    reader_pid=$!
    pids+=($reader_pid)
    local box
    if ! box=$(window_named '^Brieflet$' 150); then
        status="no report"
        kill "$reader_pid" 2>/dev/null || true
        return
    fi
    # A box with no window to own it carries the program's icon itself, at 32 x 32 among its
    # sizes, not the window manager's generic one.
    box_icon=$(xprop -id "$box" _NET_WM_ICON 2>&1 | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ' || true)
    [[ $box_icon == *"Icon (32 x 32)"* ]] || fail "$* gave a box with no icon of the reader (sizes: ${box_icon:-none})"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    timeout 10 tail --pid="$reader_pid" -f /dev/null || true
    if kill -0 "$reader_pid" 2>/dev/null; then
        status="none (still running)"
        kill "$reader_pid" 2>/dev/null || true
    else
        wait "$reader_pid" || status=$?
    fi
}

# Writes the drop file with printf's format FORMAT ("-": no file at all), and a copy of it to
# compare with afterwards.
plant() {  # FORMAT
    rm -f "$drop" "$work/before"
    if [ "$1" != - ]; then
        printf "$1" >"$drop"
        cp "$drop" "$work/before"
    fi
}

# Each case writes the drop file with printf's format in $2; "-" means no file at all.
silent_cases=(
    "no drop file|-"
    "zero-byte drop file|"
    "empty message|[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\n"
    "message of spaces|[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=   \r\n"
    "spaces and empty lines after the message line|[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage= \r\n  \r\n\r\n"
    "no message line|[msg]\r\nfrom=Ann\r\nto=Bob\r\n"
)
for entry in "${silent_cases[@]}"; do
    name=${entry%%|*}
    format=${entry#*|}
    plant "$format"
    status=0
    timeout 10 "$reader" >"$work/out" 2>&1 || status=$?
    # Any window would keep the reader running until the timeout ends it with 124.
    if [ "$status" -ne 0 ]; then
        fail "$name: status $status, not 0 (output: $(cat "$work/out"))"
    elif [ "$format" = - ] && [ -e "$drop" ]; then
        fail "$name: a drop file was created"
    elif [ "$format" != - ] && ! cmp -s "$drop" "$work/before"; then
        fail "$name: the drop file was changed or removed"
    elif [ -s "$work/out" ]; then
        fail "$name: the reader printed: $(cat "$work/out")"
    else
        echo "ok   $name"
    fi
done

# Started from its menu entry (--from-menu) with nothing waiting, the reader says so in one box
# titled "Brieflet" and ends with 0 once it is confirmed, the drop file as it was. Any other
# argument is ignored: the start stays silent.
for entry in "${silent_cases[@]:0:3}"; do
    name=${entry%%|*}
    format=${entry#*|}
    plant "$format"
    status_after_report "$reader" --from-menu
    if [ "$status" != 0 ]; then
        fail "menu start, $name: status $status, not 0 after the box (output: $(cat "$work/out"))"
    elif [ "$format" = - ] && [ -e "$drop" ]; then
        fail "menu start, $name: a drop file was created"
    elif [ "$format" != - ] && ! cmp -s "$drop" "$work/before"; then
        fail "menu start, $name: the drop file was changed or removed"
    else
        echo "ok   menu start, $name: one box, then status 0"
    fi
done
rm -f "$drop"
status=0
timeout 10 "$reader" --from-menu-not "$drop" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/out" ]; then
    fail "another argument with nothing waiting: status $status (output: $(cat "$work/out"))"
else
    echo "ok   another argument with nothing waiting ends silently"
fi

# A waiting message opens the reader's window and leaves the file as it is, started from the
# menu entry too.
for option in "" --from-menu; do
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n' >"$drop"
cp "$drop" "$work/before"
"$reader" $option >"$work/out" 2>&1 &
reader_pid=$!
pids+=($reader_pid)
if ! window_named '^Brieflet - New Message$' 150 >/dev/null; then
    fail "waiting message ${option:-(login start)}: no reader window appeared"
elif ! kill -0 "$reader_pid" 2>/dev/null; then
    fail "waiting message ${option:-(login start)}: the reader ended while its window should stay"
elif window_named '^Brieflet$' 5 >/dev/null; then
    fail "waiting message ${option:-(login start)}: a box came with the window"
elif ! cmp -s "$drop" "$work/before"; then
    fail "waiting message ${option:-(login start)}: showing the message changed the drop file"
else
    echo "ok   waiting message ${option:-(login start)} opens the window"
fi
kill "$reader_pid" 2>/dev/null || true
wait "$reader_pid" 2>/dev/null || true
done

# A symbolic link at the drop path is no drop file: a silent end, the link and what it points at
# untouched (the reader does not follow it, so it cannot be made to show another file).
rm -f "$drop"
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Elsewhere\r\n' >"$work/target"
cp "$work/target" "$work/before"
ln -s "$work/target" "$drop"
status=0
timeout 10 "$reader" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/out" ]; then
    fail "symbolic link at the drop path: status $status (output: $(cat "$work/out"))"
elif [ ! -L "$drop" ] || ! cmp -s "$work/target" "$work/before"; then
    fail "symbolic link at the drop path: the link or its target changed"
else
    echo "ok   symbolic link at the drop path ends silently"
fi
rm -f "$drop"

# A huge sparse drop file (20 GiB that take no room) is refused by its size at once: one error
# report, then status 1; the file is left as it is.
truncate -s 20G "$drop"
status_after_report "$reader"
if [ "$status" = "no report" ]; then
    fail "huge drop file: no error report appeared (output: $(cat "$work/out"))"
elif [ "$status" != 1 ]; then
    fail "huge drop file: status $status after the report, not 1"
elif [ "$(stat -c %s "$drop")" -ne $((20 << 30)) ]; then
    fail "huge drop file: the file was changed"
elif ! grep -qF "$drop: It is larger than 64 KiB" "$work/out"; then
    fail "huge drop file: the report does not say why: $(cat "$work/out")"
else
    echo "ok   huge drop file gives one error report and status 1"
fi
rm -f "$drop"

# A drop file another account made private is no message for this one: a silent end with 0, the
# file untouched. One of the user's own that the user may not read is a failure: the error report
# names it, and the reader ends with 1 once the report is confirmed. Root may read any file, so
# the reader runs as another user then. Without real root (a user namespace) there is no other
# user to be, and the cases are left out.
if [ "$BRIEFLET_OUTER_UID" -ne 0 ]; then
    echo "$failures failed (the unreadable drop files need root and were left out)"
    exit $((failures > 0))
fi
# The build tree may sit where the other user may not go, so the reader and its window module
# are copied, in their installed layout, to a folder everyone may read.
runner=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/var/tmp)
copy=$(mktemp -d /tmp/brieflet-e2e.XXXXXX)
module_in_copy=$copy/$(realpath --relative-to="$(dirname "$(dirname "$reader")")" "$module")
mkdir -p "$copy/bin" "$(dirname "$module_in_copy")"
cp "$reader" "$copy/bin/"
cp "$module" "$module_in_copy"
chmod -R a+rX "$copy"
reader=$copy/bin/$(basename "$reader")
rm -f "$drop"
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Private\r\n' >"$drop"
chmod 000 "$drop"
cp "$drop" "$work/before"
status=0
timeout 10 "${runner[@]}" "$reader" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/out" ]; then
    fail "another account's private drop file: status $status (output: $(cat "$work/out"))"
elif ! cmp -s "$drop" "$work/before" || [ "$(stat -c %a "$drop")" != 0 ]; then
    fail "another account's private drop file: it changed"
else
    echo "ok   another account's private drop file ends silently"
fi
chown 65534:65534 "$drop"
status_after_report "${runner[@]}" "$reader"
if [ "$status" = "no report" ]; then
    fail "own unreadable drop file: no error report appeared (output: $(cat "$work/out"))"
elif [ "$status" != 1 ]; then
    fail "own unreadable drop file: status $status after the report, not 1"
elif [ "$(stat -c %s "$drop")" -eq 0 ]; then
    fail "own unreadable drop file: the file was emptied"
elif ! grep -qF "$drop: Permission denied" "$work/out"; then
    fail "own unreadable drop file: the report does not name the file and the reason: $(cat "$work/out")"
else
    echo "ok   own unreadable drop file gives the error report and status 1"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
