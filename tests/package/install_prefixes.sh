#!/usr/bin/env bash
# Installs the build into a table of prefixes, each below a DESTDIR of its own, and checks where
# the login entry lands: /etc/xdg/autostart for the system's prefixes, PREFIX/etc/xdg/autostart
# for any other, and every other file below the prefix. Then installs once without DESTDIR into a
# folder of the test, as someone trying the programs out would, and checks that nothing reached
# /etc. It all runs in a private mount namespace with an empty tmpfs over /etc/xdg, so even a
# wrong install never writes to the machine's own /etc.
#
# usage: install_prefixes.sh BUILD_DIR WORK_DIR
set -euo pipefail

build=$1
work=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${BRIEFLET_PRIVATE_ETC_XDG:-}" != 1 ]; then
    [ -d /etc/xdg ] || fail "no /etc/xdg to lay a private tmpfs over"
    map=""
    [ "$(id -u)" -eq 0 ] || map=--map-root-user
    exec unshare --mount --propagation private $map sh -c '
        set -e
        mount -t tmpfs tmpfs /etc/xdg
        BRIEFLET_PRIVATE_ETC_XDG=1 exec "$@"' sh "$0" "$@"
fi
[ "$(stat -f -c %T /etc/xdg)" = tmpfs ] && [ -z "$(ls -A /etc/xdg)" ] ||
    fail "refusing to run: /etc/xdg is not a private, empty tmpfs"

rm -rf "$work"
mkdir -p "$work"
entry=etc/xdg/autostart/brieflet.desktop

# install_into DESTDIR PREFIX: the install's log in $work/install.log.
install_into() {
    DESTDIR=$1 cmake --install "$build" --prefix "$2" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install --prefix $2 (DESTDIR ${1:-none})"; }
}

# Each row: the install prefix, and the login entry's path below DESTDIR.
while read -r prefix expected; do
    stage=$work/stage
    rm -rf "$stage"
    install_into "$stage" "$prefix"
    [ -f "$stage/$expected" ] || {
        (cd "$stage" && find . -name brieflet.desktop) >&2
        fail "prefix $prefix: the login entry is not at $expected"
    }
    below=${prefix#/}
    below=${below%/}
    (cd "$stage" && find . -type f | sed 's|^\./||') >"$work/files"
    stray=$(grep -Fvx "$expected" "$work/files" | grep -v "^$below/" || true)
    [ -z "$stray" ] || fail "prefix $prefix: files outside it: $stray"
    grep -Fxq "/$expected" "$build/install_manifest.txt" ||
        fail "prefix $prefix: the install manifest does not list the login entry"
done <<ROWS
/usr                   $entry
/usr/                  $entry
/usr/local             $entry
/opt/brieflet          opt/brieflet/$entry
/usr/local/brieflet    usr/local/brieflet/$entry
/home/ann/.local       home/ann/.local/$entry
ROWS

# Without DESTDIR, into a folder of the test.
prefix=$work/prefix
install_into "" "$prefix"
[ -f "$prefix/$entry" ] || fail "an install into $prefix has no $entry"
[ -z "$(ls -A /etc/xdg)" ] || { find /etc/xdg >&2; fail "an install into $prefix wrote to /etc/xdg"; }
[ -x "$prefix/bin/brieflet" ] || fail "an install into $prefix has no bin/brieflet"
grep -Fxq "$prefix/$entry" "$build/install_manifest.txt" ||
    fail "the install manifest does not list $prefix/$entry"

echo "install_prefixes: passed"
