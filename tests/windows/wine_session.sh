# Sourced by the Windows tests and benchmarks: a private Wine session inside a work folder, on the
# X server in DISPLAY (a private one: tests/support/xvfb.sh).
#   wine_session_start WORK [DPI]
# makes (or reuses) the prefix WORK/prefix with a private HOME and keeps one wineserver running
# for the session; wine_session_end stops it. The user's own ~/.wine is never used. Afterwards:
#   $WINE64 / $WINE32     the loaders for 64-bit and 32-bit programs ($WINE32 may be empty)
#   $WINEPREFIX           exported
#   $DRIVE_C              the prefix's C: drive in the Linux file system
# Wine's mechanics here (Debian 12, Wine 8): Wine draws its own window frames and hands focus
# itself (Managed=N; otherwise hidden dialogs take two seconds to close), it does not find its
# own fonts unless they are linked into C:\windows\Fonts, and it reads the printers from CUPS
# once per wineserver.

WINE64=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINE32=$(command -v wine 2>/dev/null || true)
[ -x "$WINE32" ] || WINE32=/usr/lib/wine/wine
[ -x "$WINE32" ] || WINE32=""
WINESERVER=$(dirname "$WINE64")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)

wine_session_fail() {
    echo "wine session: $*" >&2
    exit 1
}

# Runs a short Wine command (LOADER PROGRAM ARG...) and passes its output on, byte for byte.
# Under load Wine now and then fails to create the program's process at all: its loader then
# hands the command to start.exe, which fails the same way, prints "Application could not be
# started, ..." and ends with 1, before the program has run a single instruction. Such a start is
# tried again, up to three times in all; any other outcome is the program's own and is returned
# as it is.
wine_run() {
    local output status
    output=$(mktemp)
    for _ in 1 2 3; do
        status=0
        "$@" >"$output" || status=$?
        [ "$status" != 0 ] && grep -q '^Application could not be started' "$output" || break
        sleep 0.5
    done
    cat "$output"
    rm -f "$output"
    return "$status"
}

# Sets a DWORD or string value in the prefix's registry. This is the session's own set-up, and
# setting a value again does no harm: a failed `reg add` (once, under a loaded suite, for a reason
# it did not tell) is tried again, three times in all.
wine_reg() {
    local errors output failed
    errors=$(mktemp)
    for _ in 1 2 3; do
        failed=no
        # Not 2>&1 into the substitution: the first Wine program of a session starts Wine's
        # services, which keep its standard error open for as long as they run.
        output=$(wine_run "$WINE64" reg add "$1" /v "$2" ${4:+/t "$4"} /d "$3" /f 2>"$errors") || failed=yes
        [ "$failed" = yes ] || break
        sleep 0.5
    done
    output="$output $(cat "$errors")"
    rm -f "$errors"
    [ "$failed" = no ] || wine_session_fail "reg add $1 $2 failed: $output"
}

wine_session_start() {
    local work=$1 dpi=${2:-96}
    mkdir -p "$work"
    export HOME=$work/home
    mkdir -p "$HOME"
    export WINEPREFIX=$work/prefix WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
    unset WAYLAND_DISPLAY WINEARCH
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # Now and then wineboot fails to start itself ("ShellExecuteEx failed"); a second try with
        # a fresh server gets past that.
        "$WINE64" wineboot -i >"$work/wineboot.log" 2>&1 ||
            { "$WINESERVER" -k 2>/dev/null || true; "$WINE64" wineboot -i >>"$work/wineboot.log" 2>&1; } ||
            wine_session_fail "wineboot failed: $(tail -5 "$work/wineboot.log")"
        "$WINESERVER" -w
    fi
    DRIVE_C=$WINEPREFIX/drive_c
    local font
    # Copied, not linked: Wine follows a link, and a delete through it would reach the machine's
    # own file. A link Wine made there is removed first, never written through.
    for font in /usr/share/wine/fonts/*; do
        [ -e "$font" ] || continue
        cp --remove-destination "$font" "$DRIVE_C/windows/Fonts/$(basename "$font")"
    done
    # One server for the whole session, so that every start after the first is a warm one.
    "$WINESERVER" -p >/dev/null 2>&1
    wine_reg 'HKCU\Software\Wine\X11 Driver' Managed N
    # A program that crashes ends with its backtrace on stderr, instead of waiting behind a crash
    # dialog that nobody answers.
    wine_reg 'HKCU\Software\Wine\WineDbg' ShowCrashDialog 0 REG_DWORD
    wine_set_dpi "$dpi"
    # Wine's frames and message boxes have Tahoma as their message font; make sure it is there.
    [ -e "$DRIVE_C/windows/Fonts/tahoma.ttf" ] || wine_session_fail "Wine's fonts are missing (fonts-wine)"
}

# The screen's dots per inch, read by programs when they start.
wine_set_dpi() {
    wine_reg 'HKCU\Control Panel\Desktop' LogPixels "$1" REG_DWORD
    wine_reg 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' LogPixels "$1" REG_DWORD
}

wine_session_end() {
    [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null || true
}
