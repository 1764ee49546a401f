#!/usr/bin/env bash
# Takes the README's pictures of the Windows programs, docs/windows-reader.png and
# docs/windows-composer.png, from the real Brieflet.exe and Briefpen.exe under Wine, in a prefix
# of its own on a private X server (the drop file is that prefix's own).
# Usage: tools/windows-screenshots.sh [PROGRAMS_BUILD]   (default: build/windows-programs/x86_64,
#        which the windows_programs_build test makes)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build/windows-programs/x86_64}")
work=$(dirname "$build")/screenshots
. "$here/tests/support/xvfb.sh"
. "$here/tests/windows/wine_session.sh"
trap wine_session_end EXIT

mkdir -p "$work"
xvfb_start "$work/xvfb.log" 800x600x24 || exit 1
wine_session_start "$work"
driver() { "$WINE64" "$build/tests/windows/programs/window_driver.exe" "$@" >/dev/null; }

shoot() {  # shoot PROGRAM OUTPUT [DRIVER COMMANDS, separated by ";"]
    local program=$1 output=$2 win
    shift 2
    "$WINE64" "$program" >/dev/null 2>&1 &
    local pid=$!
    driver wait-form
    while [ "$#" -gt 0 ]; do
        local step=()
        while [ "$#" -gt 0 ] && [ "$1" != ";" ]; do step+=("$1"); shift; done
        [ "$#" -eq 0 ] || shift
        driver "${step[@]}"
    done
    # The pointer out of the window, so that no button is drawn hot under it.
    xdotool mousemove 0 0
    sleep 0.5
    win=$(xdotool search --onlyvisible --name '^Brieflet - New Message$' | head -n1)
    import -window "$win" "$output"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

drop=$DRIVE_C/windows/messages.dat
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one in the canteen?\r\nI will keep a seat for you.\r\n' >"$drop"
shoot "$build/bin/Brieflet.exe" "$here/docs/windows-reader.png"
rm -f "$drop"
shoot "$build/bin/Briefpen.exe" "$here/docs/windows-composer.png" \
    type $'Thanks, see you there!\nBob' ";" key tab ";" key tab ";" key tab ";" type Bob ";" key tab ";" type Ann
echo "docs/windows-reader.png, docs/windows-composer.png"
