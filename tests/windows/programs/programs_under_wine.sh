#!/usr/bin/env bash
# The real Brieflet.exe and Briefpen.exe under Wine, used as a person would: typed into, clicked,
# saved, printed and closed through a test driver inside the same prefix (WindowDriver.cpp).
# Everything runs in a prefix of its own under WORK, on a private X server and, for printing, a
# private CUPS daemon; c:\windows\messages.dat is the prefix's own file.
#
# Usage: programs_under_wine.sh ARCH BUILD_ROOT WORK
#   ARCH x86_64 or i686 (the 32-bit programs under the 32-bit loader); both run every case.
set -euo pipefail
arch=$1 root=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
. "$here/../../support/xvfb.sh"
. "$here/../wine_session.sh"
. "$here/../../support/private_cups.sh"

bin=$root/$arch/bin
driver_exe=$root/$arch/tests/windows/programs/window_driver.exe
reader=$bin/Brieflet.exe
composer=$bin/Briefpen.exe
for f in "$reader" "$composer" "$driver_exe"; do
    [ -f "$f" ] || { echo "build first: $f" >&2; exit 2; }
done

cleanup() {
    local status=$?
    if [ "$status" != 0 ] || [ "${failures:-0}" != 0 ]; then
        echo "the programs' output:" >&2
        tail -n 60 "$work/programs.log" >&2 || true
    fi
    # The session's end checks the prefix for links out of it and may end the script: the print
    # server goes first.
    cups_stop
    wine_session_end
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
. "$here/cases.sh"

# A private print server with no queue; add_queue gives it one that writes to a file.
cups=$work/cups
start_cups() {
    rm -rf "$cups"
    mkdir -p "$cups"
    chmod 755 "$work"
    cups_start "$cups" || exit 1
}
add_queue() {
    cups_add_queue BriefletTestQueue "$cups/out.prn"
    lpadmin -d BriefletTestQueue
}

# The drop file and a folder of the prefix, seen from Linux.
drop=""
program_pid=""
start() {
    "$wine" "$@" </dev/null >>"$work/programs.log" 2>&1 &
    program_pid=$!
}
# The exit status of the program started last, which must end within 20 s, in $status.
ended() {
    wait_ended "$program_pid"
    program_pid=""
}
still_running() { kill -0 "$program_pid" 2>/dev/null; }
# Waits up to 30 s for the form of the program started last; when none shows, fails the case
# with what became of the program (a box it shows instead is told and cancelled).
form_shown() {  # WHAT
    local began=$SECONDS box
    run_driver wait-form 30 && return 0
    if still_running; then
        box=$(run_driver no-box 1) || true
        fail "no $1 window after $((SECONDS - began)) s, the program still running${box:+; $box}"
    else
        ended
        fail "no $1 window: the program ended with status $status"
    fi
    return 1
}
same_bytes() {  # FILE EXPECTED_BYTES WHAT
    if ! cmp -s "$1" <(printf '%s' "$2"); then
        fail "$3: $(od -c "$1" 2>&1 | head -5)"
    fi
}
# After a start that must leave the drop file alone: still absent ("<none>"), or still CONTENT.
drop_as_planted() {  # CONTENT
    if [ "$1" = "<none>" ]; then
        [ ! -e "$drop" ] || fail "a drop file appeared"
    else
        same_bytes "$drop" "$1" "the drop file changed"
    fi
}

# --- the cases ------------------------------------------------------------------------------

silent_start() {
    begin "silent start"
    local content
    for content in "<none>" "" $'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\n' $'[msg]\r\nmessage=   \r\n\r\n'; do
        rm -rf "$drop"
        [ "$content" = "<none>" ] || printf '%s' "$content" >"$drop"
        start "$reader"
        ended
        [ "$status" = 0 ] || fail "$(printf %q "$content"): exit status $status"
        drop_as_planted "$content"
    done
    rm -f "$drop"
    # The window's DLLs are delay-loaded: a silent start loads none of them.
    # Wine's trace names the loading thread: the reader's own lines are those of the thread
    # that loaded Brieflet.exe (Wine may start its own helper processes meanwhile).
    local trace thread loaded
    trace=$(WINEDEBUG=+loaddll "$wine" "$reader" 2>&1) || true
    thread=$(grep -m1 -F 'Brieflet.exe' <<<"$trace" | cut -d: -f1)
    if [ -z "$thread" ]; then
        fail "no trace of the reader's start"
    else
        loaded=$(grep "^$thread:" <<<"$trace" | grep -i -o -E '(user32|gdi32|comctl32|comdlg32|winspool|shell32|ole32)\.[a-z]+' | sort -u | tr '\n' ' ') || true
        [ -z "$loaded" ] || fail "a silent start loaded $loaded"
    fi
}

# Briefpen: type as a person would, check the keyboard, save. $1 From, $2 To, $3 the message.
compose() {
    local drop_before=absent
    [ -e "$drop" ] && drop_before=present
    start "$composer"
    form_shown "composer" || return 1
    expect Text1 focus composer
    run_driver type "$3"
    # Tab order: Text1, Command2, Command3, from, text.
    run_driver key tab
    expect Command2 focus composer
    run_driver key tab
    run_driver key tab
    expect from focus composer
    run_driver type "$1"
    run_driver key tab
    expect text focus composer
    run_driver type "$2"
    # Enter in a single-line box and Esc press nothing.
    run_driver key enter
    run_driver key escape
    run_driver no-box 0.5 || fail "a box after Enter or Esc"
    still_running || fail "Enter or Esc ended the composer"
    [ "$drop_before" = present ] || [ ! -e "$drop" ] || fail "Enter or Esc wrote the drop file"
    expect "$1" text composer from
    expect "$2" text composer text
    expect "${3//$'\n'/$'\r\n'}" text composer Text1
}

# $1 the drop file's bytes as the ANSI code page of the prefix has them.
exchange() {
    local from=$1 to=$2 message=$3 bytes=$4 saved_bytes=$5
    begin "the whole exchange"
    rm -f "$drop" "$DRIVE_C/saved.txt"
    compose "$from" "$to" "$message" || return
    run_driver click composer Command2
    ended
    [ "$status" = 0 ] || fail "Briefpen: exit status $status after saving"
    same_bytes "$drop" "$bytes" "the drop file"

    begin "the reader, no printer"
    start "$reader"
    form_shown "reader" || return
    expect "$from" text reader lblFrom
    expect "$to" text reader lblTo
    expect "${message//$'\n'/$'\r\n'}" text reader Text1
    expect Text1 focus reader
    run_driver click reader Command1
    expect "There has been an error. Please check your printer driver installation." box Brieflet

    begin "save message"
    # The first dialog of the run opens in the user's Documents: a bare name is saved there.
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname ' save-as 'saved.txt'
    expect "File written successfully!" box Done
    same_bytes "$documents/saved.txt" "$saved_bytes" "the saved file in Documents"
    [ ! -e "$DRIVE_C/saved.txt" ] || fail "the first save went to C:\\"
    rm -f "$documents/saved.txt"
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname saved.txt' save-as 'C:\saved.txt'
    expect "File written successfully!" box Done
    same_bytes "$DRIVE_C/saved.txt" "$saved_bytes" "the saved file"
    begin "save message under a taken name"
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname saved.txt' save-as 'C:\saved.txt'
    expect "File already exists. Delete the file first to use the same filename." box Brieflet
    begin "save dialog cancelled"
    # The click left the focus on "Save Message".
    run_driver key shift-tab
    expect Command1 focus reader
    run_driver key tab
    expect Command2 focus reader
    run_driver key enter  # Enter presses the focused button
    run_driver cancel-save
    run_driver no-box 0.5 || fail "a box after cancelling"
    run_driver key escape
    run_driver no-box 0.5 || fail "a box after Esc"
    begin "close box"
    run_driver close
    ended
    [ "$status" = 0 ] || fail "closed by its close box: exit status $status"
    same_bytes "$drop" "$bytes" "the drop file after the close box"

    begin "print message"
    add_queue
    # The printers are read from CUPS once per wineserver.
    "$WINESERVER" -k || true
    "$WINESERVER" -w || true
    "$WINESERVER" -p >/dev/null 2>&1
    start "$reader"
    form_shown "reader" || return
    run_driver click reader Command1
    run_driver no-box 2 || fail "printing gave a box"
    local tries=0 done_jobs=0
    while :; do
        done_jobs=$(lpstat -W completed -o BriefletTestQueue 2>/dev/null | wc -l)
        [ -z "$(lpstat -W not-completed -o BriefletTestQueue 2>/dev/null)" ] && [ "$done_jobs" -ge 1 ] && break
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { fail "no print job completed"; break; }
        sleep 0.1
    done
    [ "$done_jobs" = 1 ] || fail "$done_jobs print jobs"
    head -c 4 "$cups/out.prn" 2>/dev/null | grep -q '^%!PS' || fail "the printout is not PostScript"
    [ "$(grep -c -a '^%!PS' "$cups/out.prn" 2>/dev/null)" = 1 ] || fail "not one PostScript job in the printout"

    begin "exit and delete message"
    run_driver click reader Command3
    ended
    [ "$status" = 0 ] || fail "exit status $status"
    [ ! -e "$drop" ] || fail "the drop file is still there"
    start "$reader"
    ended
    [ "$status" = 0 ] || fail "the next start: exit status $status"
    run_driver gone-form 0 || fail "the next start showed a window"
}

# The edge sharpness of the window's banner on the screen (tests/resources/edge_sharpness.py), kept
# in $work/sharpness-NAME-DPI. $1 the window, $2 the DPI, $3 its client area ("WxH at X,Y").
banner_sharpness() {
    local name=$1 dpi=$2 x y left top width height
    read -r x y < <(sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/' <<<"$3")
    # The banner's part that shows, in pixels of 96 DPI: the reader's at 16,0 220x45, the
    # composer's at 32,16 198x41.
    if [ "$name" = reader ]; then left=16 top=0 width=220 height=45; else left=32 top=16 width=198 height=41; fi
    sleep 0.5
    import -window root -depth 8 "ppm:$work/screen-$name-$dpi.ppm"
    python3 "$here/../../resources/edge_sharpness.py" "$work/screen-$name-$dpi.ppm" \
        $((x + left * dpi / 96)) $((y + top * dpi / 96)) $((width * dpi / 96)) $((height * dpi / 96)) \
        >"$work/sharpness-$name-$dpi" || fail "$name: no sharpness at $dpi DPI"
}

# At 192 DPI each banner is the one drawn at twice the size: its edges about as steep as at 96 DPI
# (scaled up from the 96 DPI one, they would be half as steep).
sharp_at_192() {
    begin "banners at 192 DPI"
    local name one two
    for name in reader composer; do
        one=$(cat "$work/sharpness-$name-96" 2>/dev/null) two=$(cat "$work/sharpness-$name-192" 2>/dev/null)
        if [ -z "$one" ] || [ -z "$two" ]; then
            fail "$name: no sharpness measured"
        elif awk -v one="$one" -v two="$two" 'BEGIN { exit !(two >= 0.6 * one) }'; then
            echo "    $name: the banner's edges are $two grey levels per pixel at 192 DPI, $one at 96"
        else
            fail "$name: the banner's edges are $two grey levels per pixel at 192 DPI, $one at 96: scaled up"
        fi
    done
}

# Both windows: the client area in place and in size at the screen's DPI, every control in its
# box, no caption clipped. $1 the DPI, then the expected client area of the reader and of the
# composer ("WxH at X,Y").
layout() {
    local dpi=$1 reader_client=$2 composer_client=$3
    begin "layout at $dpi DPI"
    wine_set_dpi "$dpi"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >"$drop"
    local name program client lines
    for name in reader composer; do
        if [ "$name" = reader ]; then program=$reader client=$reader_client; else program=$composer client=$composer_client; fi
        start "$program"
        form_shown "$name" || continue
        lines=$(run_driver layout "$name")
        echo "$lines" >"$work/layout-$name-$dpi.txt"
        [ "$(head -1 <<<"$lines")" = "client $client" ] || fail "$name: $(head -1 <<<"$lines"), expected client $client"
        ! grep '^clipped' <<<"$lines" || fail "$name: a caption is clipped"
        banner_sharpness "$name" "$dpi" "$client"
        run_driver close
        ended
    done
    rm -f "$drop"
    wine_set_dpi 96
}

failed_write() {
    begin "failed write keeps the composer"
    rm -rf "$drop"
    mkdir "$drop"
    compose "Ann" "Bob" $'one\ntwo' || return
    run_driver click composer Command2
    local text
    text=$(run_driver box Briefpen) || fail "no error box for a folder at the drop path"
    case $text in "Could not "*"messages.dat"*) ;; *) fail "the error box says: $text" ;; esac
    still_running || { fail "the composer ended after a failed save"; return; }
    expect $'one\r\ntwo' text composer Text1
    expect Ann text composer from
    rmdir "$drop"
    printf 'old message\r\n' >"$drop"
    chmod 444 "$drop"
    run_driver click composer Command2
    text=$(run_driver box Briefpen) || fail "no error box for a read-only drop file"
    still_running || { fail "the composer ended after a failed save"; return; }
    same_bytes "$drop" $'old message\r\n' "the read-only drop file"
    chmod 644 "$drop"
    run_driver click composer Command2
    ended; [ "$status" = 0 ] || fail "the second try did not end with 0"
    same_bytes "$drop" $'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=one\r\ntwo\r\n' "the drop file after the second try"
    rm -f "$drop"
}

# Each box as a screen reader names it (MSAA's get_accName through AccessibleObjectFromWindow,
# asked by the driver): its label's caption without the colon, as on Linux.
accessible_names() {
    begin "accessible names"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >"$drop"
    local name program expected names
    for name in reader composer; do
        if [ "$name" = reader ]; then
            program=$reader expected=$'Text1\tMessage'
        else
            program=$composer expected=$'from\tFrom\ntext\tTo\nText1\tMessage'
        fi
        start "$program"
        form_shown "$name" || continue
        names=$(run_driver names "$name" | tr -d '\r')
        echo "$names" | sed 's/^/    /'
        # Wine 8 keeps no annotations (IAccPropServices::SetHwndPropStr is not implemented); its
        # 64-bit oleacc makes no accessible object for an edit control, its 32-bit one names a
        # box by its own rule. There the names are shown, not checked; where annotations are
        # kept (Windows), each box must bear its label's caption.
        if [ "$(head -1 <<<"$names")" = "annotations kept" ]; then
            [ "$(tail -n +2 <<<"$names" | sort)" = "$(sort <<<"$expected")" ] ||
                fail "$name: the boxes' names are \"$names\""
        else
            echo "    this system keeps no annotations: the boxes' names cannot be checked here"
        fi
        run_driver close
        ended
    done
    rm -f "$drop"
}

# "Exit and Delete Message" with another message saved since the window opened: that one stays.
delete_only_shown() {
    begin "exit and delete keeps a newer message"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=first\r\n' >"$drop"
    start "$reader"
    form_shown "reader" || return
    local newer=$'[msg]\r\nfrom=Cleo\r\nto=Bob\r\nmessage=second\r\n'
    printf '%s' "$newer" >"$drop"
    run_driver click reader Command3
    ended
    [ "$status" = 0 ] || fail "exit status $status"
    same_bytes "$drop" "$newer" "the newer message"
    rm -f "$drop"
}

# Started from its Start menu shortcut (--from-menu), the reader tells that nothing is waiting in
# one box and ends with 0; a waiting message shows its window, with no box. Any other argument
# keeps the start silent.
menu_start() {
    begin "menu start"
    local content
    for content in "<none>" "" $'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\n'; do
        rm -rf "$drop"
        [ "$content" = "<none>" ] || printf '%s' "$content" >"$drop"
        start "$reader" --from-menu
        expect "No message is waiting." box Brieflet
        ended
        [ "$status" = 0 ] || fail "$(printf %q "$content"): exit status $status after the box"
        drop_as_planted "$content"
    done
    rm -f "$drop"
    start "$reader" --from-menu-not
    ended
    [ "$status" = 0 ] || fail "another argument: exit status $status"
    run_driver no-box 0.5 || fail "another argument gave a box"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >"$drop"
    start "$reader" --from-menu
    form_shown "reader" || return
    run_driver no-box 0.5 || fail "a box beside the waiting message"
    expect Hello text reader Text1
    run_driver close
    ended
    rm -f "$drop"
}

# "Exit and Delete Message" where the file may be written but not removed (the installer's drop
# file denies the delete; here another program holds it without sharing the delete): the file
# is emptied in place and the reader ends with 0; the next start finds no message.
delete_refused_empties() {
    begin "delete refused, file emptied"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=held\r\n' >"$drop"
    "$wine" "$driver_exe" hold 'C:\windows\messages.dat' 20 >"$work/hold.out" 2>&1 &
    local holder=$! tries=0
    until grep -q held "$work/hold.out" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { fail "the holder did not open the file: $(cat "$work/hold.out")"; break; }
        sleep 0.1
    done
    start "$reader"
    if form_shown "reader"; then
        run_driver click reader Command3
        ended
        [ "$status" = 0 ] || fail "exit status $status"
        [ -f "$drop" ] || fail "the drop file was removed although its delete was refused"
        [ -f "$drop" ] && [ ! -s "$drop" ] || fail "the drop file was not emptied: $(od -c "$drop" | head -3)"
    fi
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    start "$reader"
    ended
    [ "$status" = 0 ] || fail "the start after the emptying: exit status $status"
    run_driver gone-form 0 || fail "the start after the emptying showed a window"
    rm -f "$drop"
}

# A text the ANSI code page (1252) cannot hold goes into the file whole, as UTF-8, and the reader
# shows and saves it whole.
whole_text() {
    begin "text beyond the code page"
    local message='Привет 你好 😀 ok'
    rm -f "$drop" "$DRIVE_C/whole.txt"
    compose "Ann" "Bob" "$message" || return
    run_driver click composer Command2
    ended
    [ "$status" = 0 ] || fail "Briefpen: exit status $status after saving"
    same_bytes "$drop" $'[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage='"$message"$'\r\n' "the drop file in UTF-8"
    start "$reader"
    form_shown "reader" || return
    expect "$message" text reader Text1
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname ' save-as 'C:\whole.txt'
    expect "File written successfully!" box Done
    same_bytes "$DRIVE_C/whole.txt" "$message"$'\r\n' "the saved file in UTF-8"
    run_driver click reader Command3
    ended
    [ "$status" = 0 ] || fail "exit and delete: exit status $status"
    [ ! -e "$drop" ] || fail "the drop file is still there"
}

# Long lines are cut for the box by the EDIT's own soft line break (common/LongLines.h): the box
# shows the whole text, and "Save Message" writes it without the cuts, as the box got it and
# after the user typed into it; a lone LF inside a line is saved as a line break. In the box,
# Enter starts a new line and Tab leaves it without typing a tab.
long_line() {
    begin "a long line saved without the cuts"
    local line="" i
    for i in $(seq 1 400); do line+="word$i "; done
    rm -f "$DRIVE_C/long.txt" "$DRIVE_C/typed.txt"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=%s\r\na\nb\r\nend\r\n' "$line" >"$drop"
    start "$reader"
    form_shown "reader" || return
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname ' save-as 'C:\long.txt'
    expect "File written successfully!" box Done
    same_bytes "$DRIVE_C/long.txt" "$line"$'\r\na\r\nb\r\nend\r\n' "the saved long line"
    run_driver key shift-tab
    run_driver key shift-tab
    expect Text1 focus reader
    run_driver type "x"
    run_driver key enter
    run_driver key tab
    expect Command1 focus reader
    run_driver click reader Command2
    expect $'type Text Files (*.txt)\nname long.txt' save-as 'C:\typed.txt'
    expect "File written successfully!" box Done
    same_bytes "$DRIVE_C/typed.txt" $'x\r\n'"$line"$'\r\na\r\nb\r\nend\r\n' "the long line saved after typing"
    run_driver close
    ended
    rm -f "$drop"
}

# A drop file of 64 KiB whose message is one line, unbroken or of words: the box holds the whole
# text, cut into rows, and "Save Message" writes it byte for byte. Then a sender and a recipient
# of 32,000 characters each: the labels show them whole.
largest_messages() {
    local shape
    for shape in unbroken words; do
        begin "a 64 KiB line ($shape) shown and saved whole"
        rm -f "$DRIVE_C/largest.txt" "$work/largest.txt"
        python3 - "$shape" "$drop" "$work/largest.txt" <<'PYTHON'
import sys
shape, drop, saved = sys.argv[1:]
head = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="
room = 65536 - len(head) - 2
unit = b"x" if shape == "unbroken" else b"harbour "
line = (unit * (room // len(unit) + 1))[:room]
open(drop, "wb").write(head + line + b"\r\n")
open(saved, "wb").write(line + b"\r\n")
PYTHON
        start "$reader"
        form_shown "reader" || return
        run_driver text reader Text1 >"$work/largest-box.txt" || fail "no text of the box"
        python3 - "$work/largest-box.txt" "$work/largest.txt" <<'PYTHON' || fail "the box does not show the whole line"
import sys
box = open(sys.argv[1], "rb").read()[:-1]  # the driver's newline
line = open(sys.argv[2], "rb").read()[:-2]
cut = b"\r\r\n"
sys.exit(0 if cut in box and box.replace(cut, b"") == line else 1)
PYTHON
        run_driver click reader Command2
        expect $'type Text Files (*.txt)\nname ' save-as 'C:\largest.txt'
        expect "File written successfully!" box Done
        cmp -s "$DRIVE_C/largest.txt" "$work/largest.txt" || fail "the saved line differs from the message"
        run_driver close
        ended
    done

    begin "a long sender and recipient shown whole"
    local sender recipient
    sender=$(printf 'A%.0s' $(seq 1 32000)) recipient=$(printf 'b %.0s' $(seq 1 16000))
    recipient=${recipient% }
    printf '[msg]\r\nfrom=%s\r\nto=%s\r\nmessage=hi\r\n' "$sender" "$recipient" >"$drop"
    start "$reader"
    form_shown "reader" || return
    [ "$(run_driver text reader lblFrom)" = "$sender" ] || fail "the sender is not shown whole"
    [ "$(run_driver text reader lblTo)" = "$recipient" ] || fail "the recipient is not shown whole"
    run_driver close
    ended
    rm -f "$drop"
}

# "Exit and Save Message" with a message too long for the drop file (64 KiB): a box says so, and
# the window stays with every text; the drop file is untouched.
too_long_message() {
    begin "a message too long for the drop file"
    local unit=$'and then we went down to the harbour to look at the boats, all of them\r\n' message="" i box
    for i in $(seq 1 1000); do message+=$unit; done
    local earlier=$'[msg]\r\nfrom=Cleo\r\nto=Dan\r\nmessage=earlier\r\n'
    printf '%s' "$earlier" >"$drop"
    start "$composer"
    form_shown "composer" || return
    run_driver paste "${unit%$'\r\n'}"$'\n' 1000
    run_driver key tab
    run_driver key tab
    run_driver key tab
    run_driver type "Ann"
    run_driver click composer Command2
    box=$(run_driver box Briefpen) || { fail "no box for a message of 70,000 characters"; ended; return; }
    [ "${box//$'\r'/}" = "$(printf 'This message is too long to be left here.\n\nA message may hold about 65,000 letters of a Latin script; in some other scripts it holds fewer, at least 21,000 characters. Please shorten it: everything you typed is still in the window.')" ] ||
        fail "the box says: $box"
    still_running || { fail "the composer ended"; return; }
    # The driver's line ends the text, and the shell drops it with the LF before it.
    [ "$(run_driver text composer Text1)" = "${message%$'\n'}" ] || fail "the message box lost text"
    expect Ann text composer from
    same_bytes "$drop" "$earlier" "the drop file"
    run_driver close
    ended
    rm -f "$drop"
}

# Every box carries the program's icon as its window's: the box no window owns at a menu start
# with nothing waiting, the error report at start, and the composer's box, owned by its window.
box_icons() {
    begin "the boxes' icon"
    local icon unseen=0
    # What a box carries: on Windows its icon; Wine tells another process no window's icon, and
    # there the box is shown, not checked.
    box_icon() {  # TITLE WHICH
        icon=$(run_driver box-icon "$1" | tr -d '\r') || icon="no box"
        case $icon in
        icon | "icon 32x32") ;;
        "no icon (Wine)") unseen=$((unseen + 1)) ;;
        *) fail "$2 carries: $icon" ;;
        esac
    }
    rm -f "$drop"
    start "$reader" --from-menu
    box_icon Brieflet "\"No message is waiting.\""
    expect "No message is waiting." box Brieflet
    ended
    # A drop file larger than any message: the reader reports it at start.
    head -c 70000 /dev/zero | tr '\0' a >"$drop"
    start "$reader"
    box_icon Brieflet "the error report at start"
    run_driver box Brieflet >/dev/null || fail "no error report for a drop file of 70,000 bytes"
    ended
    [ "$status" = 1 ] || fail "the reader ended with $status after its report, not 1"
    rm -f "$drop"
    start "$composer"
    form_shown composer || return
    local unit=$'and then we went down to the harbour to look at the boats, all of them'
    run_driver paste "$unit"$'\n' 1000
    run_driver click composer Command2
    box_icon Briefpen "the composer's box"
    run_driver box Briefpen >/dev/null || fail "no box for a message too long"
    run_driver close
    ended
    rm -f "$drop"
    [ "$unseen" = 0 ] || echo "    Wine does not tell another process a window's icon: $unseen boxes shown, not checked"
}

# A box takes one reading order, from the first strong character of its whole text: a message
# that starts in Hebrew (after a number, which decides nothing) is right-to-left and
# right-aligned, in the reader and in the composer as it is typed; one that starts in a Latin
# script stays left-to-right whatever follows. The system's edit box has no direction per
# paragraph.
text_direction() {
    begin "text direction"
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\r\nHello\r\n' >"$drop"
    start "$reader"
    form_shown reader || return
    expect rtl direction reader Text1
    run_driver close
    ended
    printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=(12) Hello\r\n\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\r\n' >"$drop"
    start "$reader"
    form_shown reader || return
    expect ltr direction reader Text1
    run_driver close
    ended
    rm -f "$drop"
    start "$composer"
    form_shown composer || return
    expect ltr direction composer Text1
    run_driver type "12 שלום"
    expect rtl direction composer Text1
    run_driver key tab
    run_driver key tab
    run_driver key tab
    run_driver type "مرحبا"
    expect rtl direction composer from
    expect ltr direction composer text
    run_driver close
    ended
    [ ! -e "$drop" ] || fail "closing the composer left a drop file"
}

# --- the run --------------------------------------------------------------------------------

xvfb_start "$work/xvfb.log" || exit 1
start_cups
wine_session_start "$work"
drop=$DRIVE_C/windows/messages.dat
# The Documents folder of the prefix's user (Wine names it after the Unix account).
documents=$DRIVE_C/users/$(id -un)/Documents
mkdir -p "$documents"
use_loader
rm -rf "$drop"

silent_start
menu_start
delete_refused_empties
whole_text
long_line
largest_messages
too_long_message
layout 96 "257x326 at 168,36" "257x335 at 168,36"
layout 144 "386x489 at 252,54" "386x503 at 252,54"
layout 192 "514x652 at 336,72" "514x670 at 336,72"
sharp_at_192
failed_write
delete_only_shown
exchange "Änne" "Bob" $'Grüße aus Köln\nzweite Zeile' \
    $'[msg]\r\nfrom=\xc4nne\r\nto=Bob\r\nmessage=Gr\xfc\xdfe aus K\xf6ln\r\nzweite Zeile\r\n' \
    $'Gr\xfc\xdfe aus K\xf6ln\r\nzweite Zeile\r\n'
accessible_names
box_icons
text_direction

# Another ANSI code page: Wine takes it from the Unix locale a program starts in.
begin "code page 1251"
locales=$work/locales
mkdir -p "$locales"
[ -d "$locales/ru_RU.UTF-8" ] || localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" 2>/dev/null ||
    [ -d "$locales/ru_RU.UTF-8" ] || fail "localedef failed"
"$WINESERVER" -k || true
"$WINESERVER" -w || true
# For Wine and the programs; this shell itself does not look at LOCPATH again and says so.
export LOCPATH=$locales
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 2>/dev/null
"$WINESERVER" -p >/dev/null 2>&1
rm -f "$drop"
compose "Анна" "Борис" $'Привет\nпока' && {
    run_driver click composer Command2
    ended; [ "$status" = 0 ] || fail "Briefpen did not end with 0"
    same_bytes "$drop" $'[msg]\r\nfrom=\xc0\xed\xed\xe0\r\nto=\xc1\xee\xf0\xe8\xf1\r\nmessage=\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xef\xee\xea\xe0\r\n' "the drop file in code page 1251"
    start "$reader"
    form_shown reader || true
    expect "Анна" text reader lblFrom
    expect $'Привет\r\nпока' text reader Text1
    run_driver click reader Command3
    ended; [ "$status" = 0 ] || fail "the reader did not end with 0"
}

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "all cases passed ($arch)"
