#!/bin/sh
# A drop file at the limit, a sender of 16 MiB, read and deleted by a process that cannot get the
# memory for it (ulimit -v, a limit under which a short message still shows): the start and the
# delete each report that there is not enough memory, end with status 1 rather than a crash, and
# the file stays as it was. With the memory to be had the same file shows. Runs in a private /var/tmp (tests/support/private_var_tmp.sh).
#   no_memory.sh DROP_FILE_TOOL
set -eu
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "run me through private_var_tmp.sh" >&2; exit 2; }
tool=$1
drop=/var/tmp/messages.dat
limit=12000  # KiB: room for the tool and a short message, not for 16 MiB
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hi\r\n' >"$drop"
short_status=0; short=$(ulimit -v "$limit"; "$tool" show) || short_status=$?
{ printf '[msg]\r\nfrom='; head -c 16777182 /dev/zero | tr '\0' f; printf '\r\nto=Bob\r\nmessage=Hi\r\n'; } >"$drop"
cp "$drop" /var/tmp/expected
failures=0
check() {  # what, expected status, expected output, actual status, actual output
    if [ "$4" = "$2" ] && [ "$5" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: status $4, said \"$(printf '%s' "$5" | cut -c1-120)\"; expected status $2, \"$3\""
        failures=$((failures + 1))
    fi
}
check "a short message under the limit" 0 "Ann|Bob|Hi" "$short_status" "$short"
status=0; out=$(ulimit -v "$limit"; "$tool" show) || status=$?
check "start without the memory" 1 "could not read $drop: There is not enough memory for this message" "$status" "$out"
status=0; out=$(ulimit -v "$limit"; "$tool" delete Ann Bob Hi) || status=$?
check "delete without the memory" 1 "could not delete $drop: There is not enough memory for this message" "$status" "$out"
cmp -s "$drop" /var/tmp/expected || { echo "FAIL: the drop file changed"; failures=$((failures + 1)); }
status=0; out=$("$tool" show | tail -c 8) || status=$?
check "start with the memory" 0 "|Bob|Hi" "$status" "$out"
[ "$failures" -eq 0 ]
