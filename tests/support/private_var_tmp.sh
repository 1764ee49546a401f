#!/bin/sh
# Runs a command in a private mount namespace whose /var/tmp, the drop file's folder, is an empty
# tmpfs with the mode a real /var/tmp has (1777, sticky), so the drop file the command sees is its
# own and the machine's is never touched. Every test that starts anything able to reach the drop
# file runs through this script.
#
# The command finds BRIEFLET_PRIVATE_VAR_TMP=1, by which a test knows where it runs, and
# BRIEFLET_OUTER_UID, the id of the user who started it: without root the namespace is a user
# namespace of its own, where that user is root. With --small-disk a second, tiny tmpfs (64 KiB)
# sits at /var/tmp/small, named by BRIEFLET_SMALL_TMPFS, for a test that fills a disk.
#
# Usage: private_var_tmp.sh [--small-disk] COMMAND [ARG...]
set -eu
small_disk=no
if [ "${1:-}" = --small-disk ]; then
    small_disk=yes
    shift
fi
[ "$#" -gt 0 ] || { echo "usage: private_var_tmp.sh [--small-disk] COMMAND [ARG...]" >&2; exit 2; }

outer_uid=$(id -u)
map=""
[ "$outer_uid" -eq 0 ] || map=--map-root-user
exec unshare --mount --propagation private $map \
    env BRIEFLET_OUTER_UID="$outer_uid" BRIEFLET_SMALL_DISK="$small_disk" sh -c '
    set -e
    mount -t tmpfs -o mode=1777 tmpfs /var/tmp
    unset BRIEFLET_SMALL_TMPFS
    if [ "$BRIEFLET_SMALL_DISK" = yes ]; then
        mkdir /var/tmp/small
        mount -t tmpfs -o size=64k,mode=1777 tmpfs /var/tmp/small
        export BRIEFLET_SMALL_TMPFS=/var/tmp/small
    fi
    unset BRIEFLET_SMALL_DISK
    BRIEFLET_PRIVATE_VAR_TMP=1 exec "$@"' sh "$@"
