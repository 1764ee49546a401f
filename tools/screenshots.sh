#!/usr/bin/env bash
# Takes the README's two pictures, docs/reader.png and docs/composer.png, from the real programs
# on a private X server. The drop file is a private one: the script runs itself in a mount
# namespace with an empty tmpfs over /var/tmp.
# Usage: tools/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")

if [ "${BRIEFLET_PRIVATE_VAR_TMP:-}" != 1 ]; then
    exec "$here/tests/support/private_var_tmp.sh" bash "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb

shoot() {  # shoot PROGRAM OUTPUT [TYPING...]: starts it, types, saves its window as OUTPUT
    local program=$1 output=$2 win
    shift 2
    "$program" &
    pids+=($!)
    win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brieflet - New Message$' | head -n1)
    sleep 0.5
    "$@"
    sleep 0.3
    import -window "$win" "$output"
    kill "${pids[-1]}"
    echo "$output: $(identify -format '%wx%h' "$output")"
}

type_message() {
    local win
    win=$(xdotool search --onlyvisible --name '^Brieflet - New Message$' | head -n1)
    xdotool mousemove --sync --window "$win" 120 81 click 1 type --delay 20 "Ann"
    xdotool mousemove --sync --window "$win" 120 97 click 1 type --delay 20 "Bob"
    xdotool mousemove --sync --window "$win" 128 204 click 1 type --delay 20 "Lunch at one"
    xdotool key Return type --delay 20 "in the canteen?"
}

printf '[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen?\r\n' >/var/tmp/messages.dat
shoot "$build/bin/brieflet" "$here/docs/reader.png" true
rm -f /var/tmp/messages.dat
shoot "$build/bin/briefpen" "$here/docs/composer.png" type_message
