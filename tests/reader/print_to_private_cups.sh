#!/bin/sh
# Prints the reader window once on a private print server whose queue writes to a file, then
# checks that one PostScript job reached that file; then tries again on a queue that refuses
# jobs, where the window must report the failure and nothing may be printed. The machine's own print server,
# queues and settings are never used: everything lives in a fresh folder, the server listens
# only on a socket inside it, and the client finds it through CUPS_SERVER.
# Usage: print_to_private_cups.sh READER_WINDOW_TESTS [COPY_OF_PRINTOUT]
set -eu
tests=$1
keep=${2:-}
dir=$(mktemp -d "${TMPDIR:-/tmp}/brieflet-cups.XXXXXX")
. "$(dirname "$0")/../support/private_cups.sh"
cleanup() {
    cups_stop
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "print test: $*" >&2
    [ -f "$dir/log/error_log" ] && tail -n 40 "$dir/log/error_log" >&2
    exit 1
}

cups_start "$dir" || fail "the private print server did not start"
socket=$CUPS_SERVER
mkdir -p "$dir/home"
export HOME=$dir/home

queue=BriefletTestQueue
out=$dir/out.prn
cups_add_queue "$queue" "$out" || fail "could not add the queue"
lpadmin -h "$socket" -d "$queue" || fail "could not make the queue the default"

QT_QPA_PLATFORM=offscreen BRIEFLET_TEST_PRINT_QUEUE=$queue "$tests" printToTheDefaultQueue ||
    fail "the reader window did not print without complaint"

# The job is done when the server holds no unfinished job and says one is completed.
tries=0
while :; do
    pending=$(lpstat -h "$socket" -W not-completed -o "$queue" 2>/dev/null || true)
    done_jobs=$(lpstat -h "$socket" -W completed -o "$queue" 2>/dev/null | wc -l)
    [ -z "$pending" ] && [ "$done_jobs" -ge 1 ] && break
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "the job did not complete: $pending"
    sleep 0.1
done

[ "$done_jobs" -eq 1 ] || fail "expected one job, the server completed $done_jobs"
[ -s "$out" ] || fail "nothing reached $out"
head -c 4 "$out" | grep -q '^%!PS' || fail "the printout is not PostScript: $(head -c 40 "$out" | od -c | head -3)"
jobs_in_file=$(grep -c '^%!PS' "$out")
[ "$jobs_in_file" -eq 1 ] || fail "expected one PostScript job in the printout, found $jobs_in_file"
# The printout is the client area at its size on screen: drawn at 96 dots per inch, the marks on
# the page span the message box and the buttons, 241 pixels from the left edge of the one to the
# right edge of the other, and fit in the window's 326 rows. Paper fitted to other paper shrinks it.
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r96 -sOutputFile="$dir/page.png" "$out" ||
    fail "could not draw the printout"
marks=$(convert "$dir/page.png" -trim -format '%w %h' info:)
width=${marks% *}
height=${marks#* }
[ "$width" -ge 238 ] && [ "$width" -le 244 ] && [ "$height" -le 326 ] ||
    fail "the marks on the page span ${width}x${height} pixels at 96 dots per inch, not the window's 241 by at most 326"
[ -z "$keep" ] || cp "$out" "$keep"
echo "print test: one PostScript job of $(wc -c <"$out") bytes"

# A queue that refuses jobs (cupsreject): the submission fails, and the window must say so.
refusing=BriefletRefusingQueue
refused_out=$dir/refused.prn
cups_add_queue "$refusing" "$refused_out" || fail "could not add the refusing queue"
cupsreject -h "$socket" "$refusing" || fail "could not make the queue refuse jobs"
lpadmin -h "$socket" -d "$refusing" || fail "could not make the refusing queue the default"
lpstat -h "$socket" -a "$refusing" | grep -q "not accepting" || fail "the queue still accepts jobs"

QT_QPA_PLATFORM=offscreen BRIEFLET_TEST_PRINT_QUEUE=$refusing BRIEFLET_TEST_PRINT_REFUSED=1 "$tests" printToTheDefaultQueue ||
    fail "the reader window did not report the refused job"
refused_jobs=$(lpstat -h "$socket" -W all -o "$refusing" 2>/dev/null | wc -l)
[ "$refused_jobs" -eq 0 ] || fail "the refusing queue holds $refused_jobs jobs"
[ ! -s "$refused_out" ] || fail "something reached $refused_out"
echo "print test: the refused job reported"
