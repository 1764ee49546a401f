#!/bin/sh
# The reader's start and delete in a process with little memory (ulimit -v, a limit under which
# the tool itself still runs). A drop file at the limit, 64 KiB, shows and is deleted. A larger
# one, a sender of 16 MiB, is refused by its size before a byte of it is read, so it asks for no
# memory: the start reports it and ends with status 1, the delete keeps it, and the file stays as
# it was. Runs in a private /var/tmp (tests/support/private_var_tmp.sh).
#   no_memory.sh DROP_FILE_TOOL
set -eu
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "run me through private_var_tmp.sh" >&2; exit 2; }
tool=$1
drop=/var/tmp/messages.dat
limit=12000  # KiB: room for the tool and a drop file at the limit, not for 16 MiB
failures=0
check() {  # what, expected status, expected output, actual status, actual output
    if [ "$4" = "$2" ] && [ "$5" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: status $4, said \"$(printf '%s' "$5" | cut -c1-120)\"; expected status $2, \"$3\""
        failures=$((failures + 1))
    fi
}

# 33 bytes before the message, 65,503 after: 65,536 in all.
text=$(head -c 65503 /dev/zero | tr '\0' x)
printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=%s' "$text" >"$drop"
[ "$(stat -c %s "$drop")" -eq 65536 ] || { echo "FAIL: the file at the limit is not 65536 bytes"; exit 1; }
status=0; out=$(ulimit -v "$limit"; "$tool" show | cut -c1-9) || status=$?
check "start at the limit" 0 "Ann|Bob|x" "$status" "$out"
status=0; out=$(ulimit -v "$limit"; "$tool" delete Ann Bob "$text") || status=$?
check "delete at the limit" 0 "deleted" "$status" "$out"

{ printf '[msg]\r\nfrom='; head -c 16777182 /dev/zero | tr '\0' f; printf '\r\nto=Bob\r\nmessage=Hi\r\n'; } >"$drop"
cp "$drop" /var/tmp/expected
status=0; out=$(ulimit -v "$limit"; "$tool" show) || status=$?
check "start of a larger file" 1 "could not read $drop: It is larger than 64 KiB, more than any message" "$status" "$out"
status=0; out=$(ulimit -v "$limit"; "$tool" delete Ann Bob Hi) || status=$?
check "delete of a larger file" 0 "kept" "$status" "$out"
cmp -s "$drop" /var/tmp/expected || { echo "FAIL: the drop file changed"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
