#!/usr/bin/env bash
# The reader's silent start loads no GUI library, nor the watch mode's bus module and libsystemd:
# the dynamic loader's own record of what it loaded is read, for each way a start can end silently. A waiting message does load the window
# module (and with it Qt).
#   silent_start_libs.sh BRIEFLET
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own.
set -euo pipefail
reader=$(realpath "$1")
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }

drop=/var/tmp/messages.dat
failures=0
loaded_libs() {  # the libraries the loader opened while the reader ran; the reader's status last
    local status=0
    LD_DEBUG=libs LD_DEBUG_OUTPUT=/var/tmp/ld "$@" >/dev/null 2>&1 || status=$?
    cat /var/tmp/ld.* 2>/dev/null | sed -n 's/.*calling init: //p' | sort -u
    rm -f /var/tmp/ld.*
    echo "status=$status"
}
check_silent() {
    local name=$1 out
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= bash -c "$(declare -f loaded_libs); loaded_libs '$reader'")
    if grep -qiE 'libQt|brieflet-window|libX|libxcb|libwayland|brieflet-watch|libsystemd' <<<"$out"; then
        echo "FAIL $name: the silent start loaded a GUI or bus library:"; echo "$out"; failures=$((failures + 1))
    elif ! grep -qx 'status=0' <<<"$out"; then
        echo "FAIL $name: expected status 0, got: $(tail -1 <<<"$out")"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

rm -rf "$drop"
check_silent "no drop file"
: >"$drop"
check_silent "zero-byte drop file"
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=  \r\n\r\n' >"$drop"
check_silent "message of spaces and an empty line"
rm -f "$drop"; mkdir "$drop"
check_silent "directory at the drop path"
rmdir "$drop"
# A drop file of spaces at the limit, 64 KiB, is read whole and ends silently. (A larger one is
# refused by its size with an error report: reader_start_e2e.sh.)
{ printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage='; head -c $((65536 - 33)) /dev/zero | tr '\0' ' '; } >"$drop"
check_silent "drop file of spaces at the limit"

# A waiting message: the module is loaded (the offscreen platform needs no X server).
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >"$drop"
out=$(QT_QPA_PLATFORM=offscreen bash -c "$(declare -f loaded_libs); loaded_libs timeout -s TERM 3 '$reader'")
if grep -q 'brieflet-window' <<<"$out" && grep -q 'libQt6Widgets' <<<"$out"; then
    echo "ok   waiting message loads the window module"
else
    echo "FAIL waiting message: the window module was not loaded:"; echo "$out"; failures=$((failures + 1))
fi
# Printing is loaded on the first print, not with the window.
if grep -qE 'libQt6PrintSupport|libcups' <<<"$out"; then
    echo "FAIL waiting message: the window loaded printing up front:"; echo "$out"; failures=$((failures + 1))
else
    echo "ok   waiting message leaves printing unloaded"
fi

echo "$((7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
