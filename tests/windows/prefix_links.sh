#!/usr/bin/env bash
# The check that keeps every Wine prefix of the tests to its test's folder (wine_session.sh), on a
# prefix made by hand in a folder whose name holds a space: which links it lets through and which
# it reports, and what wine_prefix_confine leaves of the drives. Needs no Wine.
# Usage: prefix_links.sh WORK
set -euo pipefail
. "$(dirname "$0")/wine_session.sh"
work=$1
rm -rf -- "$work"
root="$work/test folder"
prefix=$root/prefix
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/users/me" "$prefix/drive_c/fixture" "$root/home"
: >"$prefix/drive_c/fixture/target.dat"
failures=0

# NAME (below the prefix)  TARGET  stray|kept
cases=(
    "drive_c/users/me/Documents|$root/home|kept"
    "drive_c/users/me/Desktop|/root|stray"
    "drive_c/fixture/messages.dat|target.dat|kept"
    "drive_c/fixture/up|../../..|kept"
    "drive_c/fixture/out|../../../..|stray"
    "drive_c/chain|chain-end|stray"
    "drive_c/chain-end|/etc|stray"
    "drive_c/null|/dev/null|stray"
    "dosdevices/c:|../drive_c|kept"
    "dosdevices/y:|$root|kept"
    "dosdevices/z:|/|stray"
    "dosdevices/e:|/dev/sda|stray"
    "dosdevices/com1|/dev/ttyS0|kept"
    "dosdevices/COM12|/dev/ttyUSB0|kept"
    "dosdevices/lpt1|/dev/lp0|kept"
    "dosdevices/d::|/dev/sr0|kept"
    "dosdevices/com2|/etc/passwd|stray"
    "dosdevices/aux|/dev/ttyS1|stray"
)
expected=""
for entry in "${cases[@]}"; do
    IFS='|' read -r name target verdict <<<"$entry"
    ln -s -- "$target" "$prefix/$name"
    [ "$verdict" = kept ] || expected+="$prefix/$name -> $target"$'\n'
done
actual=$(wine_prefix_stray_links "$prefix" "$root" | sort)
expected=$(printf '%s' "$expected" | sort)
if [ "$actual" != "$expected" ]; then
    echo "FAIL: wine_prefix_stray_links reported" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    failures=$((failures + 1))
fi
if wine_prefix_check "$prefix" "$root" "here" 2>/dev/null; then
    echo "FAIL: wine_prefix_check let the stray links pass" >&2
    failures=$((failures + 1))
fi

# Confined, the drives are C: as it was and Z: on the test's folder; no other drive is left, and
# the devices stay.
wine_prefix_confine "$prefix" "$root"
drives=$(cd "$prefix/dosdevices" && for d in *; do printf '%s -> %s\n' "$d" "$(readlink -- "$d")"; done | LC_ALL=C sort)
want="COM12 -> /dev/ttyUSB0
aux -> /dev/ttyS1
c: -> ../drive_c
com1 -> /dev/ttyS0
com2 -> /etc/passwd
d:: -> /dev/sr0
lpt1 -> /dev/lp0
z: -> $(realpath -- "$root")"
if [ "$drives" != "$want" ]; then
    echo "FAIL: after wine_prefix_confine the drives are:" >&2
    echo "$drives" >&2
    failures=$((failures + 1))
fi

# Only the system's links left, the check passes.
find "$prefix/drive_c" -type l -delete
rm -f -- "$prefix/dosdevices/com2" "$prefix/dosdevices/aux"
ln -s -- "$root/home" "$prefix/drive_c/users/me/Documents"
ln -s target.dat "$prefix/drive_c/fixture/messages.dat"
if ! wine_prefix_check "$prefix" "$root" "here"; then
    echo "FAIL: wine_prefix_check refused a prefix of the test's own links" >&2
    failures=$((failures + 1))
fi
rm -rf -- "$work"
[ "$failures" = 0 ] && echo "all cases passed"
