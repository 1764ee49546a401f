# A private X server for a test script, sourced (POSIX sh; bash too):
#
#   . "$(dirname "$0")/../support/xvfb.sh"
#   xvfb_start "$work/xvfb.log" || fail "Xvfb did not start"
#
# xvfb_start [LOG [SCREEN]] starts Xvfb on a display number it picks itself (-displayfd), with no
# TCP listener, on SCREEN (1024x768x24 unless given), its output in LOG (else discarded). It
# exports DISPLAY and QT_QPA_PLATFORM=xcb and sets XVFB_PID. The server is bound to the shell
# that called xvfb_start: it is sent SIGTERM when that shell ends, however it ends, so the script
# needs no trap for it. Call xvfb_start in the script's own shell, not in a subshell or command
# substitution, whose end would end the server. xvfb_stop ends it earlier.
#
# The server never resets (-noreset). By default an X server resets itself when its last client
# goes, and a client that connects while that happens is dropped: a program started just as
# another ended found no display (a Wine program then ends at once with status 1, without a word
# unless Wine's error channel is on).

xvfb_start() {
    _xvfb_log=${1:-/dev/null}
    _xvfb_screen=${2:-1024x768x24}
    _xvfb_number=$(mktemp "${TMPDIR:-/tmp}/brieflet-xvfb.XXXXXX") || return 1
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "$_xvfb_screen" -nolisten tcp -noreset \
        3>"$_xvfb_number" >"$_xvfb_log" 2>&1 </dev/null &
    XVFB_PID=$!
    _xvfb_tries=0
    until [ -s "$_xvfb_number" ]; do
        _xvfb_tries=$((_xvfb_tries + 1))
        if [ "$_xvfb_tries" -gt 200 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            [ "$_xvfb_log" = /dev/null ] || tail -n 20 "$_xvfb_log" >&2
            rm -f "$_xvfb_number"
            xvfb_stop
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$_xvfb_number")"
    QT_QPA_PLATFORM=xcb
    export DISPLAY QT_QPA_PLATFORM
    rm -f "$_xvfb_number"
}

xvfb_stop() {
    [ -n "${XVFB_PID:-}" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}
