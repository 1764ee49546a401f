#!/usr/bin/env bash
# The banners at a scale factor of 2 (QT_SCALE_FACTOR=2, as on a 2x desktop): each real program's
# window is taken from a private X server at scale 1 and at scale 2, and the edge sharpness of its
# banner (tests/resources/edge_sharpness.py) compared. The pictures drawn at twice the size keep
# the lettering's edges about as steep as at scale 1; the 1x bitmaps scaled up would halve them.
# The window is exactly twice as large, so the layout is the same in logical pixels.
# Usage: sharp_at_scale_two.sh BRIEFLET BRIEFPEN
# Run it inside tests/support/private_var_tmp.sh, so the drop file it works on is its own.
set -euo pipefail
brieflet=$1 briefpen=$2
here=$(cd "$(dirname "$0")" && pwd)
[ "${BRIEFLET_PRIVATE_VAR_TMP:-}" = 1 ] || { echo "FAIL run through private_var_tmp.sh" >&2; exit 1; }
. "$here/../support/xvfb.sh"
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    xvfb_stop
}
trap cleanup EXIT
xvfb_start || { echo "FAIL Xvfb did not start"; exit 1; }
work=/var/tmp/sharpness
mkdir -p "$work"
failures=0

# shoot PROGRAM SCALE OUT: the program's window at that scale, as a PPM; its width in $width.
shoot() {
    QT_SCALE_FACTOR=$2 "$1" 2>/dev/null &
    pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message$' | head -n 1)
    [ -n "$window" ] || { echo "FAIL $(basename "$1") showed no window at scale $2"; exit 1; }
    sleep 0.5
    import -window "$window" -depth 8 "ppm:$3"
    width=$(xwininfo -id "$window" | sed -n 's/^ *Width: //p')
    kill "$pid"; wait "$pid" 2>/dev/null || true
    pid=""
}

printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n' >/var/tmp/messages.dat
# Each row: the program, the banner's left, top, width and height at scale 1 (the part shown).
while read -r name left top bwidth bheight; do
    program=${!name}
    shoot "$program" 1 "$work/$name-1.ppm"; width1=$width
    shoot "$program" 2 "$work/$name-2.ppm"; width2=$width
    one=$(/usr/bin/python3 "$here/edge_sharpness.py" "$work/$name-1.ppm" "$left" "$top" "$bwidth" "$bheight")
    two=$(/usr/bin/python3 "$here/edge_sharpness.py" "$work/$name-2.ppm" $((2 * left)) $((2 * top)) \
          $((2 * bwidth)) $((2 * bheight)))
    if [ "$width2" != $((2 * width1)) ]; then
        echo "FAIL $name: the window is $width1 pixels wide at scale 1 and $width2 at scale 2"
        failures=$((failures + 1))
    elif ! awk -v one="$one" -v two="$two" 'BEGIN { exit !(two >= 0.6 * one) }'; then
        echo "FAIL $name: the banner's edges are $two grey levels per pixel at scale 2, $one at scale 1: scaled up"
        failures=$((failures + 1))
    else
        echo "ok   $name: the banner's edges are $two grey levels per pixel at scale 2, $one at scale 1"
    fi
done <<EOT
brieflet 16 0 220 45
briefpen 32 16 198 41
EOT
[ "$failures" = 0 ] || exit 1
echo PASS
