#!/usr/bin/env bash
# --help and --version of both programs, as a person types them in a terminal with no display:
# the usage or "NAME VERSION" on standard output, nothing on standard error, status 0, and
# status 1 when standard output cannot be written. Every other argument is ignored: the reader
# with a stray argument and no message ends silently as at login, and with --help and a message
# waiting it shows nothing, loads no window and leaves the drop file as it was. The man pages
# list the options.
# Usage: terminal_options.sh BRIEFLET BRIEFPEN VERSION MAN_DIR
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own.
set -euo pipefail
brieflet=$1 briefpen=$2 version=$3 man_dir=$4
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
drop=/var/tmp/messages.dat
out=/var/tmp/out err=/var/tmp/err
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Runs a program with no display reachable; its status is left in $status.
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= timeout 10 "$@" >"$out" 2>"$err" || status=$?
}

for program in brieflet briefpen; do
    path=${!program}
    # Each row: the arguments, then what standard output must be (help: the usage).
    while IFS='|' read -r arguments expected; do
        read -ra args <<<"$arguments"
        run "$path" "${args[@]}"
        name="$program $arguments"
        [ "$status" = 0 ] || { fail "$name: status $status: $(cat "$err")"; continue; }
        [ ! -s "$err" ] || fail "$name wrote to standard error: $(cat "$err")"
        if [ "$expected" = help ]; then
            head -n1 "$out" | grep -Eqx "Usage: $program \[(--watch \| --from-menu \| )?--help \| --version\]" ||
                fail "$name: no usage line: $(head -n1 "$out")"
            grep -q -- '--help ' "$out" && grep -q -- '--version ' "$out" ||
                fail "$name: the usage lists not both options: $(cat "$out")"
            grep -qF "$drop" "$out" || fail "$name: the usage names no drop file"
        else
            [ "$(cat "$out")" = "$expected" ] || fail "$name printed \"$(cat "$out")\", not \"$expected\""
        fi
        echo "ok   $name"
    done <<EOT
--help|help
--version|$program $version
-x --version extra|$program $version
--version --help|help
EOT
    run "$path" --help
    cp "$out" "/var/tmp/help-$program"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$path" --help >/dev/full 2>/dev/null || status=$?
    [ "$status" = 1 ] && echo "ok   $program --help >/dev/full ends with 1" ||
        fail "$program --help >/dev/full: status $status, not 1"

    page=$man_dir/$program.1
    options=(help version)
    [ "$program" = briefpen ] || options+=(watch from-menu)
    for option in "${options[@]}"; do
        grep -qx ".B \\\\-\\\\-${option//-/\\\\-}" "$page" || fail "$page does not list --$option"
        grep -q -- "--$option " "/var/tmp/help-$program" ||
            fail "$program --help does not list --$option"
    done
done

# The reader: a stray argument changes nothing about the login start.
rm -f "$drop"
run "$brieflet" --frobnicate
[ "$status" = 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ] && echo "ok   brieflet --frobnicate without a message: silent" ||
    fail "brieflet --frobnicate without a message: status $status, output: $(cat "$out" "$err")"
# With a message waiting, --help answers and touches nothing: no window module, no Qt, no
# change to the file.
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >"$drop"
cp "$drop" /var/tmp/before
status=0
LD_DEBUG=libs LD_DEBUG_OUTPUT=/var/tmp/ld "$brieflet" --help >"$out" 2>/dev/null || status=$?
loaded=$(cat /var/tmp/ld.* | sed -n 's/.*calling init: //p' | sort -u)
rm -f /var/tmp/ld.*
if [ "$status" != 0 ] || ! cmp -s "$out" /var/tmp/help-brieflet; then
    fail "brieflet --help with a message waiting: status $status, printed: $(cat "$out")"
elif grep -qiE 'libQt|brieflet-window' <<<"$loaded"; then
    fail "brieflet --help loaded a window library: $loaded"
elif ! cmp -s "$drop" /var/tmp/before; then
    fail "brieflet --help changed the drop file"
else
    echo "ok   brieflet --help with a message waiting: only the usage"
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo PASS
