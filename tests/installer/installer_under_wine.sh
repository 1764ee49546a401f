#!/usr/bin/env bash
# One Windows installer as a person goes through it, under Wine in a fresh prefix of its own
# (64-bit Windows; the 32-bit installer runs there as on any 64-bit Windows, through WoW64):
#   0. the portable archive's programs run from the folder it unpacks into;
#   1. the installer started without options shows the licence, LICENSE.txt word for word, as its
#      first page; cancelling there installs nothing;
#   2. the silent install (/S) prepares the drop file (created empty, then exactly the rights
#      asked of icacls: read and write for the Users group by its SID, its delete denied), puts
#      the programs into Program Files\Brieflet (the 32-bit ones into Program Files (x86)\Brieflet),
#      the Start menu shortcuts "Briefpen" and "Brieflet", the logon start of the reader's watch
#      mode (the Run value "Brieflet" of HKLM, the program with --watch) and the entry in "Apps
#      and features";
#   3. the installed programs exchange a message: Brieflet from its Start menu shortcut with
#      nothing waiting says so in one box; Briefpen, started from its shortcut, saves one;
#      Brieflet, started as the logon starts it, stays silent while nothing waits and shows its
#      window when the message does (started by Wine's own logon step);
#   4. with one build installed, the other build's installer refuses and changes nothing;
#   5. the uninstaller, started as "Apps and features" starts it, ends the session's watcher,
#      removes the programs, their folder, the shortcuts, the logon start and the entry, and
#      leaves a waiting message as it was; an install over that message keeps it byte for byte, and an uninstall with the file
#      empty removes it, its delete allowed again first;
#   6. when icacls fails, the install stops before anything is installed, and a drop file it
#      had just made is gone again.
# Wine keeps no access control lists, so the rights are checked as what the installer asks: the
# prefix's icacls.exe is a stand-in (IcaclsStandIn.cpp) that records its command line.
# The prefix's c:\windows\messages.dat is the only drop file this touches. Every Wine process of
# the prefix ends with the script, also when the script is killed.
#
# Usage: installer_under_wine.sh FLAVOUR PACKAGES_DIR VERSION WORK_DIR WINDOW_TEXT ICACLS64 ICACLS32
#   FLAVOUR is win64 or win32; PACKAGES_DIR is the work folder of build_packages.sh;
#   WINDOW_TEXT is window_text.exe, which reads a control's text out of a window; ICACLS64 and
#   ICACLS32 are the 64-bit and 32-bit stand-ins for icacls.exe.
# On a failure it leaves failure.png (the screen) in WORK_DIR.
set -euo pipefail
flavour=$1 packages=$2 version=$3 work=$4 window_text=$5 icacls64=$6 icacls32=$7

for tool in Xvfb xdotool import cmp; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done

. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../windows/wine_session.sh"

case $flavour in
win64) loader=$WINE64 program_files="Program Files" other_program_files="Program Files (x86)"
       view=/reg:64 other=win32 other_loader=$WINE32 system_dir=system32 ;;
win32) loader=$WINE32 program_files="Program Files (x86)" other_program_files="Program Files"
       view=/reg:32 other=win64 other_loader=$WINE64 system_dir=syswow64 ;;
*) echo "FAIL: unknown flavour $flavour" >&2; exit 1 ;;
esac
[ -n "$loader" ] || { echo "FAIL: no Wine loader for $flavour programs" >&2; exit 1; }
installer=$packages/$flavour/Brieflet-$version-$flavour.exe
# What CPack packed into the installer (its copy of the programs differs from the archive's in
# the time stamp strip gives them).
packed=$packages/$flavour/_CPack_Packages/$flavour/NSIS/Brieflet-$version-$flavour
[ -f "$installer" ] || { echo "FAIL: $installer is missing (build_packages.sh makes it)" >&2; exit 1; }

# The C locale gives Wine English (United States) and the ANSI code page 1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL ($flavour): $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null || true
    exit 1
}
trap 'fail "command failed at line $LINENO"' ERR
trap wine_session_end EXIT

xvfb_start "$work/xvfb.log" || fail "Xvfb did not start"
# The prefix's wine server outlives a script that is killed (by the test's time limit, say): a
# watcher outside the script's process tree ends it then.
export WINEPREFIX=$work/prefix
(setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" -k 2>/dev/null' \
    sh $$ "$WINESERVER" </dev/null >/dev/null 2>&1 &)
wine_session_start "$work"
# The stand-ins, copied (never linked) over Wine's own icacls.exe, and run as themselves.
cp "$icacls64" "$DRIVE_C/windows/system32/icacls.exe"
cp "$icacls32" "$DRIVE_C/windows/syswow64/icacls.exe"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;icacls.exe=n"
export BRIEFLET_ICACLS_LOG='C:\icacls-calls.txt'
icacls_log=$DRIVE_C/icacls-calls.txt

install_dir=$DRIVE_C/$program_files/Brieflet
win_install_dir="C:\\$program_files\\Brieflet"
shortcut="$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Briefpen.lnk"
win_shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Briefpen.lnk'
reader_shortcut="$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Brieflet.lnk"
win_reader_shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Brieflet.lnk'
reader_shortcut="$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Brieflet.lnk"
win_reader_shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Brieflet.lnk'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brieflet'
drop=$DRIVE_C/windows/messages.dat
caption='Brieflet - New Message'

# Prints the data of a registry value as `reg query` shows it; fails when there is none, and
# ends the test when `reg` itself could not run. The logon start is read in the system's own
# (64-bit) view, the entry in the installer's.
reg_value() {
    local key=$1 name=$2 output status=0
    shift 2
    output=$(wine_run "$WINE64" reg query "$key" /v "$name" "$@" 2>"$work/reg.err" | tr -d '\r') || status=$?
    if [ "$status" != 0 ]; then
        grep -q '^reg: Unable to find the specified registry' <<<"$output" && return 1
        fail "reg query $key /v $name $* failed: $output $(cat "$work/reg.err")"
    fi
    sed -n "s/^    $name    REG_[A-Z_]*    //p" <<<"$output"
}

expect_value() {
    local key=$1 name=$2 expected=$3 actual
    shift 3
    actual=$(reg_value "$key" "$name" "$@") || fail "$key has no value $name"
    [ "$actual" = "$expected" ] || fail "$key\\$name is \"$actual\", not \"$expected\""
}

# Waits up to 30 s for a visible window with the programs' caption; prints its id.
window() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$caption\$" 2>/dev/null | head -n1
}

# The Windows path of the program that shows window $1, from the Wine process behind it.
window_program() {
    local pid
    pid=$(xdotool getwindowpid "$1")
    tr '\0' '\n' <"/proc/$pid/cmdline" | head -n1
}

# Waits up to 30 s until no window has the programs' caption.
no_window_left() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# The entries in Wine's "Add/Remove Programs", as its uninstaller lists them: KEY|||NAME.
listed_programs() {
    wine_run "$WINE64" uninstaller --list 2>/dev/null | tr -d '\r'
}

# Nothing of the installer is on the system.
nothing_installed() {
    [ ! -e "$install_dir" ] || fail "$1: $win_install_dir is there, with: $(ls "$install_dir" | tr '\n' ' ')"
    [ ! -e "$DRIVE_C/$other_program_files/Brieflet" ] || fail "$1: something is in $other_program_files"
    [ ! -e "$shortcut" ] || fail "$1: the Start menu shortcut is there"
    [ ! -e "$reader_shortcut" ] || fail "$1: the reader's Start menu shortcut is there"
    ! reg_value "$run_key" Brieflet >/dev/null || fail "$1: the logon start is there"
    ! reg_value "$uninstall_key" DisplayName "$view" >/dev/null || fail "$1: the uninstall entry is there"
    ! listed_programs | grep -q '^Brieflet|||' || fail "$1: Brieflet is listed among the installed programs"
}

# What the installer asked of icacls, one line per call, since the last look.
icacls_calls() {
    [ -f "$icacls_log" ] || return 0
    tr -d '\r' <"$icacls_log"
    rm -f "$icacls_log"
}
# The calls that prepare the drop file, exactly: read and write for Users, their delete denied.
# $SYSDIR is System32 for the 32-bit installer too; Windows takes it to SysWOW64.
icacls_program='"C:\windows\system32\icacls.exe" "c:\windows\messages.dat"'
prepared_calls="$icacls_program /grant:r *S-1-5-32-545:(R,W)
$icacls_program /deny *S-1-5-32-545:(D)"
expect_icacls() {  # WHAT EXPECTED_CALLS
    local calls
    calls=$(icacls_calls)
    [ "$calls" = "$2" ] || fail "$1: icacls was asked \"$calls\", not \"$2\""
}

# 0. The portable archive, as build_packages.sh unpacked it: the reader ends silently with 0
# while nothing waits, and the composer shows its window and closes without writing.
portable=$packages/$flavour/unpacked/Brieflet-$version-$flavour
status=0
wine_run timeout 60 "$loader" "$portable/Brieflet.exe" || status=$?
[ "$status" = 0 ] || fail "the archive's Brieflet.exe with nothing waiting ended with status $status"
"$loader" "$portable/Briefpen.exe" &
pen_process=$!
pen=$(window) || true
[ -n "$pen" ] || fail "the archive's Briefpen.exe showed no window"
sleep 0.5
xdotool windowfocus --sync "$pen"
xdotool key alt+F4
no_window_left || fail "the archive's Briefpen.exe did not end on its close box"
wait "$pen_process" || fail "the archive's Briefpen.exe ended with status $?"
[ ! -e "$drop" ] || fail "closing the archive's Briefpen.exe wrote a drop file"

# 1. The installer as a person starts it: the licence is its first page. Cancelling, and saying
# yes to the question whether to quit, ends it (status 1, as a cancelled NSIS installer ends)
# with nothing installed.
"$loader" "$installer" &
setup=$!
page=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brieflet Setup' 2>/dev/null | head -n1) || true
[ -n "$page" ] || fail "the installer showed no window"
licence_shown=no
for _ in $(seq 50); do
    wine_run "$WINE64" "$window_text" "Brieflet Setup" RichEdit20W >"$work/licence-page.txt" 2>/dev/null || true
    if cmp -s <(tr -d '\r' <"$work/licence-page.txt") <(tr -d '\r' <"$packed/LICENSE.txt"); then
        licence_shown=yes
        break
    fi
    sleep 0.1
done
[ "$licence_shown" = yes ] || fail "the installer's first page does not show the licence: $(head -c 300 "$work/licence-page.txt")"
sleep 0.5
xdotool windowfocus --sync "$page"
xdotool key Escape
question=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brieflet Setup$' 2>/dev/null | head -n1) || true
[ -n "$question" ] || fail "cancelling the installer asked nothing"
xdotool windowfocus --sync "$question"
xdotool key Return
status=0
wait "$setup" || status=$?
[ "$status" = 1 ] || fail "the cancelled installer ended with status $status"
nothing_installed "after the cancelled install"

# 2. The silent install.
status=0
wine_run "$loader" "$installer" /S || status=$?
[ "$status" = 0 ] || fail "the silent install ended with status $status"

[ "$(ls "$install_dir" | tr '\n' ' ')" = "Brieflet.exe Briefpen.exe LICENSE.txt Uninstall.exe " ] ||
    fail "$win_install_dir holds: $(ls "$install_dir" | tr '\n' ' ')"
for file in Brieflet.exe Briefpen.exe LICENSE.txt; do
    cmp -s "$packed/$file" "$install_dir/$file" || fail "the installed $file is not the packaged one"
done
[ ! -e "$DRIVE_C/$other_program_files/Brieflet" ] || fail "something was installed into $other_program_files"
[ -f "$shortcut" ] || fail "there is no Start menu shortcut Briefpen for all users"
[ -f "$reader_shortcut" ] || fail "there is no Start menu shortcut Brieflet for all users"
# The drop file, absent before, is there and empty, with exactly the rights asked for.
[ -f "$drop" ] && [ ! -s "$drop" ] || fail "the install did not leave an empty drop file: $(ls -l "$drop" 2>&1)"
expect_icacls "the install" "$prepared_calls"
expect_value "$run_key" Brieflet "\"$win_install_dir\\Brieflet.exe\" --watch"
expect_value "$uninstall_key" DisplayName Brieflet "$view"
expect_value "$uninstall_key" DisplayVersion "$version" "$view"
expect_value "$uninstall_key" Publisher "The Brieflet developers" "$view"
expect_value "$uninstall_key" DisplayIcon "$win_install_dir\\Brieflet.exe,0" "$view"
expect_value "$uninstall_key" UninstallString "\"$win_install_dir\\Uninstall.exe\"" "$view"
expect_value "$uninstall_key" InstallLocation "$win_install_dir" "$view"
listed_programs | grep -qx 'Brieflet|||Brieflet' || fail "Brieflet is not listed among the installed programs: $(listed_programs)"
if [ "$flavour" = win32 ]; then
    # 32-bit programs are registered where Windows keeps them, not among the 64-bit ones.
    ! reg_value "$uninstall_key" DisplayName /reg:64 >/dev/null || fail "the 32-bit build registered as a 64-bit program"
fi

# 3. The exchange. Brieflet as the logon starts it, with nothing waiting: its watcher, which
# stays, and no window. Its login check, the program started again without arguments, ends
# silently with 0.
logon_command=$(reg_value "$run_key" Brieflet)
logon_program=${logon_command%\" --watch}
logon_program=${logon_program#\"}
"$loader" "$logon_program" --watch </dev/null >>"$work/watcher.log" 2>&1 &
watcher=$!
wine_run "$WINE64" "$window_text" --message-only BriefletWatcher 30 || fail "the logon start made no watcher"
status=0
wine_run timeout 60 "$loader" "$logon_program" || status=$?
[ "$status" = 0 ] || fail "Brieflet started without arguments with nothing waiting ended with status $status"
[ -f "$drop" ] && [ ! -s "$drop" ] || fail "Brieflet's silent start changed the prepared drop file"

# Brieflet from its Start menu shortcut, with nothing waiting: one box says so, and the reader
# ends once it is confirmed.
"$WINE64" start "$win_reader_shortcut" || fail "the reader's Start menu shortcut did not start"
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brieflet$' 2>/dev/null | head -n1) || true
[ -n "$box" ] || fail "Brieflet from its Start menu shortcut with nothing waiting showed no box"
# Wine pads the command line it shows with spaces.
box_command=$(tr '\0' ' ' <"/proc/$(xdotool getwindowpid "$box")/cmdline" | sed 's/ *$//')
[ "$box_command" = "$win_install_dir\Brieflet.exe --from-menu" ] || fail "the reader's shortcut started $box_command"
box_text=$(wine_run "$WINE64" "$window_text" Brieflet Static 65535 2>/dev/null | tr -d '\r') || true
[ "$box_text" = "No message is waiting." ] || fail "the box says \"$box_text\""
sleep 0.5
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Brieflet$' >/dev/null 2>&1 || break
    sleep 0.1
done
! xdotool search --onlyvisible --name '^Brieflet$' >/dev/null 2>&1 || fail "the box did not close on Return"
[ -f "$drop" ] && [ ! -s "$drop" ] || fail "the menu start changed the prepared drop file"

# Briefpen from its Start menu shortcut, as a click on it starts it. Focus starts in the
# message; the tab order is message, "Exit and Save Message", "Exit and Cancel Message", From,
# To; Enter on a focused button presses it.
"$WINE64" start "$win_shortcut" || fail "the Start menu shortcut did not start"
pen=$(window) || true
[ -n "$pen" ] || fail "the Start menu shortcut showed no window"
[ "$(window_program "$pen")" = "$win_install_dir\\Briefpen.exe" ] ||
    fail "the Start menu shortcut started $(window_program "$pen")"
sleep 0.5
xdotool windowfocus --sync "$pen"
xdotool type --delay 40 "Lunch at one"
xdotool key --delay 40 Return
xdotool type --delay 40 "in the canteen"
xdotool key --delay 40 Tab Tab Tab
xdotool type --delay 40 Ann
xdotool key --delay 40 Tab
xdotool type --delay 40 Bob
xdotool key --delay 40 Tab Tab Return
no_window_left || fail "Briefpen did not end after Exit and Save Message"
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n' >"$work/expected.dat"
cmp -s "$work/expected.dat" "$drop" || fail "the drop file does not hold the typed message: $(od -c "$drop" | head)"

# The next logon, through Wine's own logon step, which starts the Run values of HKLM: the
# reader shows the message (the session has its watcher: the second one does the login check
# and ends with it). Its close box ends it and keeps the message.
"$WINE64" wineboot || fail "Wine's logon step failed"
reader=$(window) || true
[ -n "$reader" ] || fail "Brieflet showed no window at logon with a message waiting"
[ "$(window_program "$reader")" = "$win_install_dir\\Brieflet.exe" ] ||
    fail "the logon started $(window_program "$reader")"
sleep 0.5
xdotool windowfocus --sync "$reader"
xdotool key alt+F4
no_window_left || fail "Brieflet did not end on its close box"
cmp -s "$work/expected.dat" "$drop" || fail "closing Brieflet changed the drop file"

# 4. The other build's installer, when Wine can run it, refuses while this one is installed.
other_installer=$packages/$other/Brieflet-$version-$other.exe
if [ -n "$other_loader" ] && [ -f "$other_installer" ]; then
    status=0
    wine_run "$other_loader" "$other_installer" /S || status=$?
    [ "$status" = 2 ] || fail "the $other installer ended with status $status beside the installed $flavour build"
    [ ! -e "$DRIVE_C/$other_program_files/Brieflet" ] || fail "the $other installer installed beside the $flavour build"
    expect_value "$run_key" Brieflet "\"$win_install_dir\\Brieflet.exe\" --watch"
else
    echo "Not run: the $other installer beside this one (no Wine loader for it)"
fi

# The uninstaller as "Apps and features" starts it, silently, and the end of Wine's server.
uninstall_silently() {  # WHAT
    local status=0
    wine_run "$loader" "$win_install_dir\\Uninstall.exe" /S || status=$?
    [ "$status" = 0 ] || fail "$1 ended with status $status"
    "$WINESERVER" -w
}

# 5. The uninstaller, as "Apps and features" starts it, silently. It copies itself out of the
# folder and goes on from the copy; Wine's server ends when the copy has ended.
uninstall_command=$(reg_value "$uninstall_key" QuietUninstallString "$view") || fail "no QuietUninstallString"
[ "$uninstall_command" = "\"$win_install_dir\\Uninstall.exe\" /S" ] || fail "QuietUninstallString is $uninstall_command"
# The logon start's watcher has stayed through the exchange.
kill -0 "$watcher" 2>/dev/null || fail "the logon start's watcher did not stay"
"$WINESERVER" -k
wait "$watcher" 2>/dev/null || true
# A watcher runs as the logon starts it, its login check's window closed: the uninstaller ends
# it before it removes the programs (on Windows a running program cannot be removed).
"$loader" "$logon_program" --watch </dev/null >>"$work/watcher.log" 2>&1 &
watcher=$!
wine_run "$WINE64" "$window_text" --message-only BriefletWatcher 30 || fail "the logon start made no watcher"
reader=$(window) || true
[ -n "$reader" ] || fail "the watcher's login check showed no window with a message waiting"
xdotool windowfocus --sync "$reader"
xdotool key alt+F4
no_window_left || fail "Brieflet did not end on its close box"
status=0
wine_run "$loader" "$win_install_dir\\Uninstall.exe" /S || status=$?
[ "$status" = 0 ] || fail "the uninstaller ended with status $status"
for _ in $(seq 300); do
    kill -0 "$watcher" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$watcher" 2>/dev/null; then
    fail "the uninstaller left the watcher running"
    kill "$watcher"
fi
wait "$watcher" 2>/dev/null || true
"$WINESERVER" -w

nothing_installed "after the uninstall"
cmp -s "$work/expected.dat" "$drop" || fail "the uninstaller changed or removed the drop file"
expect_icacls "the uninstall with a message waiting" ""

# An install over a waiting message keeps it byte for byte and gives it the same rights; the
# uninstall once it has been read (the file emptied, as the reader empties it where it may not
# delete it) takes the empty file away, its denied delete removed first.
status=0
wine_run "$loader" "$installer" /S || status=$?
[ "$status" = 0 ] || fail "the install over a waiting message ended with status $status"
cmp -s "$work/expected.dat" "$drop" || fail "the install over a waiting message changed it: $(od -c "$drop" | head -3)"
expect_icacls "the install over a waiting message" "$prepared_calls"
: >"$drop"
"$WINESERVER" -k
uninstall_silently "the second uninstall"
nothing_installed "after the second uninstall"
[ ! -e "$drop" ] || fail "the uninstaller left the empty drop file"
expect_icacls "the uninstall with the file empty" "$icacls_program /remove:d *S-1-5-32-545"

# 6. icacls fails: the install says so and stops before anything is installed. A drop file it
# made is removed again; a waiting message is kept.
for before in absent waiting; do
    rm -f "$drop"
    [ "$before" = absent ] || cp "$work/expected.dat" "$drop"
    status=0
    BRIEFLET_ICACLS_STATUS=5 wine_run "$loader" "$installer" /S || status=$?
    # 1603, ERROR_INSTALL_FAILURE; Linux sees a Windows program's status through its low 8 bits.
    [ "$status" = $((1603 & 255)) ] || fail "the install with icacls failing ($before) ended with status $status, not 1603"
    nothing_installed "after the install with icacls failing ($before)"
    if [ "$before" = absent ]; then
        [ ! -e "$drop" ] || fail "the failed install left the drop file it made"
    else
        cmp -s "$work/expected.dat" "$drop" || fail "the failed install changed the waiting message"
    fi
    expect_icacls "the install with icacls failing ($before)" "$icacls_program /grant:r *S-1-5-32-545:(R,W)"
done

echo "PASS ($flavour)"
