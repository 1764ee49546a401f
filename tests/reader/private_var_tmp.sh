#!/bin/sh
# Runs a command in a private mount namespace with an empty tmpfs over /var/tmp, so the drop
# file it sees is its own and the machine's is never touched, and a second, tiny tmpfs at
# /var/tmp/small that a test can fill to the last byte.
set -eu
map=""
[ "$(id -u)" -eq 0 ] || map="--map-root-user"
exec unshare --mount $map sh -c '
    mount -t tmpfs -o mode=1777 tmpfs /var/tmp &&
    mkdir /var/tmp/small &&
    mount -t tmpfs -o size=64k,mode=1777 tmpfs /var/tmp/small &&
    BRIEFLET_PRIVATE_VAR_TMP=1 BRIEFLET_SMALL_TMPFS=/var/tmp/small exec "$@"' sh "$@"
