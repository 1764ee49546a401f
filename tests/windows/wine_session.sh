# Sourced by the Windows tests and benchmarks: a private Wine session inside a work folder, on the
# X server in DISPLAY (a private one: tests/support/xvfb.sh).
#   wine_session_start WORK [DPI]
# makes (or reuses) the prefix WORK/prefix with a private HOME, WORK/home, and keeps one
# wineserver running for the session; the shell then works in WORK. wine_session_end stops the
# server. The user's own ~/.wine and home folder are never used. Afterwards:
#   $WINE64 / $WINE32     the loaders for 64-bit and 32-bit programs ($WINE32 may be empty)
#   $WINEPREFIX           exported
#   $DRIVE_C              the prefix's C: drive in the Linux file system
#   $WINE_SESSION_ROOT    the test's own folder, the one that holds WORK: drive Z: is this folder
#                         (a program started by its Linux path must lie in it), and no link in
#                         the prefix may lead out of it
# Both wine_session_start, once the prefix is booted, and wine_session_end fail the script when a
# link in the prefix leads out of that folder (wine_prefix_check, below; run-under-wine.sh uses it
# too).
# Wine's mechanics here (Debian 12, Wine 8): Wine draws its own window frames and hands focus
# itself (Managed=N; otherwise hidden dialogs take two seconds to close), it does not find its
# own fonts unless they are linked into C:\windows\Fonts, and it reads the printers from CUPS
# once per wineserver.

# Sourced at a script's top level, this runs the script again with the address space laid out
# the same at every start (setarch --addr-no-randomize, inherited by every process it starts).
# Debian's Wine has no preloader, which would hold the addresses a Windows process needs before
# anything else is mapped; laid out at random, the heap now and then lies where the process's
# shared user data must go (0x7ffe0000, just above the loader at 0x7d000000), and the new
# process ends at once with status 1 ("failed to map the shared user data", unseen without
# Wine's error channel). Where the system refuses the setting, the script runs as it is.
if [ -z "${BRIEFLET_WINE_FIXED_LAYOUT:-}" ] && setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
    export BRIEFLET_WINE_FIXED_LAYOUT=1
    exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
fi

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

# --- A prefix kept to the test's own folder --------------------------------------------------
# Wine follows Unix symbolic links, and a prefix is full of them: its drives (dosdevices/c: and
# z:) and the user's shell folders (Documents, Desktop, Downloads, Music, Pictures, Videos,
# Templates), which wineboot links into HOME. Booted with the machine's HOME and its drive Z: on
# the machine's root, a test that writes or deletes there reaches the machine's own files.

# Gives Wine a home folder of its own, DIR, for the shell folders wineboot links and everything
# Wine or its helpers keep per user (XDG's folders too, which would otherwise come from the
# environment).
wine_private_home() {
    export HOME=$1
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_STATE_HOME=$HOME/.local/state
    mkdir -p "$HOME"
}

# Points drive Z: of PREFIX, which Wine makes as the machine's root, at ROOT, the test's own
# folder, and takes every other drive but C: away (Wine's mount manager may add one for a disk
# it finds). Z: stays rather than goes: Wine 8 gives a program started from no drive a path it
# cannot open itself by (GetModuleFileName says "unix\..."), and an installer reads its own file.
wine_prefix_confine() {
    local prefix=$1 root=$2 drive
    for drive in "$prefix"/dosdevices/?:; do
        case ${drive##*/} in c: | z:) ;; *) rm -f -- "$drive" ;; esac
    done
    ln -sfn -- "$(realpath -- "$root")" "$prefix/dosdevices/z:"
}

# Prints every link in PREFIX that leads out of ROOT, "LINK -> TARGET", once every link on the
# way is followed. Only the system's device links may lead out: in PREFIX/dosdevices, a port
# (comN, lptN) or a drive's raw device (x::) whose target is a device in /dev, as Wine's mount
# manager makes them for the machine's serial and parallel ports and disks at every start. The
# drives themselves (c: -> ../drive_c, z:) must stay inside ROOT like everything else.
wine_prefix_stray_links() {
    local prefix=$1 root link target name
    root=$(realpath -m -- "$2")
    while IFS= read -r -d '' link; do
        target=$(realpath -m -- "$link")
        case $target in "$root" | "$root"/*) continue ;; esac
        if [ "${link%/*}" = "$prefix/dosdevices" ]; then
            name=${link##*/}
            case ${name,,} in
            com[1-9]* | lpt[1-9]* | [a-z]::)
                case $target in /dev/?*) continue ;; esac ;;
            esac
        fi
        printf '%s -> %s\n' "$link" "$(readlink -- "$link")"
    done < <(find "$prefix" -type l -print0)
}

# Fails, listing them, when PREFIX holds a link that leads out of ROOT. WHEN says at what point.
wine_prefix_check() {
    local prefix=$1 root=$2 when=$3 stray
    stray=$(wine_prefix_stray_links "$prefix" "$root")
    [ -z "$stray" ] && return 0
    echo "FAIL: the Wine prefix $prefix holds links out of $root $when:" >&2
    echo "$stray" >&2
    return 1
}

wine_session_start() {
    local work=$1 dpi=${2:-96}
    mkdir -p "$work"
    work=$(realpath -- "$work")
    WINE_SESSION_ROOT=$(dirname -- "$work")
    wine_private_home "$work/home"
    # BRIEFLET_WINEDEBUG, when set, is the Wine debug channels of a run that looks for a fault.
    export WINEPREFIX=$work/prefix WINEDEBUG=${BRIEFLET_WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
    unset WAYLAND_DISPLAY WINEARCH
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    # Wine programs start in the folder they are started from, which must be on a drive.
    cd "$work" || wine_session_fail "cannot work in $work"

    # A prefix of an earlier run that holds a link out of the folder (booted with another HOME)
    # is made anew.
    if [ -f "$WINEPREFIX/system.reg" ]; then
        wine_prefix_confine "$WINEPREFIX" "$WINE_SESSION_ROOT"
        [ -z "$(wine_prefix_stray_links "$WINEPREFIX" "$WINE_SESSION_ROOT")" ] || rm -rf -- "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # Now and then wineboot fails to start itself ("ShellExecuteEx failed"); a second try with
        # a fresh server gets past that.
        "$WINE64" wineboot -i >"$work/wineboot.log" 2>&1 ||
            { "$WINESERVER" -k 2>/dev/null || true; "$WINE64" wineboot -i >>"$work/wineboot.log" 2>&1; } ||
            wine_session_fail "wineboot failed: $(tail -5 "$work/wineboot.log")"
        "$WINESERVER" -w
    fi
    wine_prefix_confine "$WINEPREFIX" "$WINE_SESSION_ROOT"
    DRIVE_C=$WINEPREFIX/drive_c
    local font
    # Copied, not linked: Wine follows a link, and a delete through it would reach the machine's
    # own file. A link Wine made there is removed first, never written through.
    for font in /usr/share/wine/fonts/*; do
        [ -e "$font" ] || continue
        cp --remove-destination "$font" "$DRIVE_C/windows/Fonts/$(basename "$font")"
    done
    wine_prefix_check "$WINEPREFIX" "$WINE_SESSION_ROOT" "after its boot" || exit 1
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

# Ends every Wine process of the session, then fails the script when a link in the prefix leads
# out of the test's folder.
wine_session_end() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    "$WINESERVER" -k 2>/dev/null || true
    [ -n "${WINE_SESSION_ROOT:-}" ] || return 0
    "$WINESERVER" -w 2>/dev/null || true
    wine_prefix_check "$WINEPREFIX" "$WINE_SESSION_ROOT" "at the end" || exit 1
}
