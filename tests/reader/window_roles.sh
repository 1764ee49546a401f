#!/usr/bin/env bash
# Both windows as a screen reader finds them over AT-SPI: on a private X server and a private
# session bus (dbus-run-session, which starts the accessibility bus and its registry as a
# desktop would), the reader with a message waiting and the composer each show one top-level
# object, of the role "frame" (a window), not "filler".
# Usage: window_roles.sh BRIEFLET BRIEFPEN
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own.
set -euo pipefail
brieflet=$1 briefpen=$2
here=$(cd "$(dirname "$0")" && pwd)
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
if [ -z "${BRIEFLET_PRIVATE_BUS:-}" ]; then
    BRIEFLET_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

. "$here/../support/xvfb.sh"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xvfb_stop
}
trap cleanup EXIT
xvfb_start || { echo "FAIL Xvfb did not start"; exit 1; }
# Qt serves AT-SPI when the accessibility bus says a screen reader runs; here one is asked for.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >/var/tmp/messages.dat
"$brieflet" 2>/dev/null & pids+=($!)
"$briefpen" 2>/dev/null & pids+=($!)
found=$(/usr/bin/python3 "$here/../support/atspi_windows.py" Brieflet Briefpen 2>&1) || true
echo "$found"
failures=0
for app in Brieflet Briefpen; do
    roles=$(awk -F'\t' -v app="$app" '$1 == app {print $2}' <<<"$found")
    if [ "$roles" = frame ]; then
        echo "ok   $app: one top-level object, a frame"
    else
        echo "FAIL $app: top-level roles \"$roles\", not one frame"; failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo PASS
