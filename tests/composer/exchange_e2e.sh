#!/usr/bin/env bash
# The whole exchange as a person goes through it, with the real programs on a private X server:
# Briefpen is cancelled after typing (nothing written), then a message is typed and saved (the
# drop file's bytes are checked); Brieflet shows it, saves its text through the save dialog and
# deletes it on "Exit and Delete Message"; its next start is silent.
#
# Usage: exchange_e2e.sh BRIEFPEN BRIEFLET WORK_DIR [DROP_FILE]
# Run it inside tests/support/private_var_tmp.sh (CTest does), which lays an empty tmpfs over the
# drop file's folder; it refuses to run anywhere else. On a failure it leaves failure.png in
# WORK_DIR.
set -euo pipefail

briefpen=$1
brieflet=$2
work=$3
drop=${4:-/var/tmp/messages.dat}

for tool in Xvfb xdotool cmp import; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done

drop_folder=$(dirname "$drop")
if [ "${BRIEFLET_PRIVATE_VAR_TMP:-}" != 1 ] || [ "$(stat -f -c %T "$drop_folder")" != tmpfs ] ||
    [ -n "$(ls -A "$drop_folder")" ]; then
    echo "FAIL: $drop_folder must be an empty private tmpfs (run through private_var_tmp.sh)" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work"
saves=$(mktemp -d)
pids=()
. "$(dirname "$0")/../support/xvfb.sh"

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xvfb_stop
    rm -rf "$saves"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null || true
    exit 1
}
trap 'fail "command failed at line $LINENO"' ERR

xvfb_start "$work/xvfb.log" || fail "Xvfb did not start"
# The save dialog keeps its history in the user's settings; these are a throwaway user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

# Waits up to 20 s for a visible window of process $1 whose id is not among the rest; prints it.
new_window_of() {
    local pid=$1 w known
    shift
    for _ in $(seq 200); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
            known=no
            for k in "$@"; do [ "$w" = "$k" ] && known=yes; done
            [ $known = no ] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for a visible window of process $1 named $2; prints it.
window_named_of() {
    local w
    for _ in $(seq 200); do
        w=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n1) || true
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# The names of the visible windows of process $1, quoted, on one line.
window_names_of() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
        printf '"%s" ' "$(xdotool getwindowname "$w" 2>/dev/null || true)"
    done
}

# Waits up to 20 s for process $1 to end and sets $status to its exit status. It runs in this
# shell, not in a command substitution, whose subshell could not wait for the process.
wait_status() {
    local pid=$1
    status=0
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 1
    wait "$pid" || status=$?
}

# Clicks at a point of a window, given in the window's own pixels.
click_at() {
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1
    sleep 0.2
}

main_window() {
    timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message' | head -n1
}

# The composer's controls, at the centres of their places in the window.
pen_from="120 81"
pen_to="120 97"
pen_message="128 204"
pen_save="128 292"
pen_cancel="128 316"
# The reader's buttons.
reader_save="188 276"
reader_delete="128 300"

compose() {
    local win
    "$briefpen" 2>"$work/briefpen.log" &
    pen=$!
    pids+=($pen)
    win=$(main_window) || fail "briefpen showed no window"
    [ -n "$win" ] || fail "briefpen showed no window"
    [ "$(xdotool getwindowname "$win")" = "Brieflet - New Message" ] ||
        fail "briefpen's caption is \"$(xdotool getwindowname "$win")\""
    sleep 0.3
    click_at "$win" $pen_from
    xdotool type --delay 30 "$1"
    click_at "$win" $pen_to
    xdotool type --delay 30 "$2"
    click_at "$win" $pen_message
    xdotool type --delay 30 "$3"
    xdotool key Return
    xdotool type --delay 30 "$4"
    pen_window=$win
}

expect_status() {
    wait_status "$1" || fail "$2 did not end"
    [ "$status" = 0 ] || fail "$2 ended with status $status"
}

# 1. Typing and cancelling writes nothing.
compose Eve Mallory "Not this" "one either"
click_at "$pen_window" $pen_cancel
expect_status "$pen" "briefpen after Exit and Cancel Message"
[ ! -e "$drop" ] || fail "Exit and Cancel Message created a drop file"

# 2. Typing and saving writes the message.
compose Ann Bob "Lunch at one" "in the canteen"
click_at "$pen_window" $pen_save
expect_status "$pen" "briefpen after Exit and Save Message"
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n' >"$work/expected.dat"
cmp "$work/expected.dat" "$drop" || fail "the drop file does not hold the typed message"

# 3. Cancelling again leaves the waiting message as it is.
compose Eve Mallory "Not this" "one either"
click_at "$pen_window" $pen_cancel
expect_status "$pen" "briefpen after Exit and Cancel Message"
cmp "$work/expected.dat" "$drop" || fail "Exit and Cancel Message changed the waiting message"

# Starts the reader and waits for its window (reader, reader_window).
start_reader() {
    "$brieflet" 2>>"$work/brieflet.log" &
    reader=$!
    pids+=($reader)
    reader_window=$(main_window) || fail "brieflet showed no window"
    [ -n "$reader_window" ] || fail "brieflet showed no window"
    sleep 0.3
}

# Saves the shown message's text through the save dialog as $1 and confirms the box that follows.
save_shown_text() {
    click_at "$reader_window" $reader_save
    dialog=$(new_window_of "$reader" "$reader_window") || fail "no save dialog appeared"
    sleep 0.5
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    # The file name's completion list is a window of the reader too, and under load it may still
    # be up when the box comes: the box is the one named "Done".
    done_box=$(window_named_of "$reader" Done) ||
        fail "no box \"Done\" after saving; the reader's windows: $(window_names_of "$reader")"
    sleep 0.3
    confirm_box "$done_box" || fail "the box \"Done\" did not close on Return"
}

# Presses Return in box $1 of the reader until it has closed: under load a first Return has been
# lost, and the box then kept the reader's window from taking the next click. Fails after three
# tries.
confirm_box() {
    for _ in 1 2 3; do
        xdotool search --onlyvisible --pid "$reader" 2>/dev/null | grep -qx "$1" || return 0
        xdotool windowfocus --sync "$1" 2>/dev/null || return 0
        xdotool key Return
        for _ in $(seq 30); do
            xdotool search --onlyvisible --pid "$reader" 2>/dev/null | grep -qx "$1" || return 0
            sleep 0.1
        done
    done
    return 1
}

# "Exit and Delete Message" removes the drop file and ends the reader.
# Right after a box has closed, Qt may still hold the window blocked for a moment and drop a click
# (seen under load): while the reader runs with its window shown and no box, the click is given
# again, three times at most.
delete_shown_message() {
    local _ tries
    for tries in 1 2 3; do
        click_at "$reader_window" $reader_delete
        for _ in $(seq 30); do
            kill -0 "$reader" 2>/dev/null || break 2
            sleep 0.1
        done
        [ "$(xdotool search --onlyvisible --pid "$reader" 2>/dev/null | wc -l)" = 1 ] || break
    done
    expect_status "$reader" "brieflet after Exit and Delete Message"
    [ ! -e "$drop" ] || fail "the drop file is still there after Exit and Delete Message"
}

# 4. The reader shows it and saves its text as a file.
start_reader
save_shown_text "$saves/lunch.txt"
printf 'Lunch at one\r\nin the canteen\r\n' >"$work/expected.txt"
cmp "$work/expected.txt" "$saves/lunch.txt" || fail "the saved text file is not the message"

# 5. "Exit and Delete Message" removes the drop file and ends the reader.
delete_shown_message

# 5a. A long message, near the drop file's limit of 64 KiB, is saved and deleted whole.
harbour() { seq 1600 | sed 's/.*/and then we went down to the harbour\r/'; }
{ printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=first line\r\n'; harbour; printf 'the last line\r\n'; } >"$drop"
{ printf 'first line\r\n'; harbour; printf 'the last line\r\n'; } >"$work/expected_long.txt"
start_reader
save_shown_text "$saves/long.txt"
cmp "$work/expected_long.txt" "$saves/long.txt" || fail "the saved text of the long message is not the whole message"
delete_shown_message

# 6. The next start is silent: it ends with status 0 and never reaches for a display.
silent=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$brieflet" >"$work/silent.out" 2>&1 || silent=$?
[ "$silent" = 0 ] || fail "the next start of brieflet ended with status $silent"
[ ! -s "$work/silent.out" ] || fail "the next start of brieflet printed: $(cat "$work/silent.out")"

echo "PASS"
