# Sourced by the suites that drive the Windows programs under Wine (programs_under_wine.sh,
# watch_under_wine.sh): the cases' bookkeeping and the driver's commands. The suite sets `arch`,
# and `wine` (the loader) and `driver_exe` (WindowDriver.cpp's program) before the first case.

# A command that fails outside any check ends the run: say which, rather than end without a word.
set -E
trap 'echo "FAIL [$arch $case_name]: line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR

failures=0
case_name=""
fail() {
    echo "FAIL [$arch $case_name]: $*" >&2
    failures=$((failures + 1))
}
begin() {
    case_name=$1
    echo "--- $arch: $1"
}

wine=""
# The Wine loader of the suite's architecture, once the session has started, in `wine`.
use_loader() {
    if [ "$arch" = i686 ]; then
        wine=$WINE32
        [ -n "$wine" ] || { echo "no 32-bit Wine loader (wine32)" >&2; exit 1; }
    else
        wine=$WINE64
    fi
}
run_driver() { wine_run "$wine" "$driver_exe" "$@"; }
# Fails the case unless the driver prints exactly $1 for the rest of the arguments.
expect() {  # WANT DRIVER_ARGUMENT...
    local want=$1 got
    shift
    got=$(run_driver "$@") || { fail "driver $* failed: $got"; return; }
    [ "$got" = "$want" ] || fail "$*: expected '$want', got '$got'"
}

# Waits up to 20 s for the Wine process PID (its Linux process) to end, then puts its exit status
# in $status; one that does not end fails the case and is ended.
status=""
wait_ended() {  # PID
    local tries=0
    while kill -0 "$1" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            fail "a program did not end"
            kill "$1" 2>/dev/null || true
            break
        fi
        sleep 0.1
    done
    status=0
    wait "$1" || status=$?
}
