#!/usr/bin/env bash
# LookupField of a key that is absent from a 100 MB drop file, against `wc -l` on the same file,
# as a ratio of mean wall times measured in one run (the file is in the page cache for both).
#   bench/lookup.sh [BUILD_DIR] [SIZE_MB]
set -euo pipefail
build=$(realpath "${1:-build}")
size_mb=${2:-100}
probe=$build/bench/bench_lookup_field
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/messages.dat
python3 - "$file" "$size_mb" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
line = b"and then we went down to the harbour to look at the boats = fine\r\n"
head = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=A long letter\r\n"
with open(path, "wb") as f:
    f.write(head)
    f.write(line * ((size - len(head)) // len(line)))
PY

hyperfine --warmup 3 --runs "${RUNS:-15}" --export-json "$dir/t.json" \
    "wc -l $file" "$probe Signature $file" >/dev/null
python3 - "$dir/t.json" "$(stat -c %s "$file")" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
wc, lookup = runs[0], runs[1]
mb = int(sys.argv[2]) / 1e6
print(f"absent key on a {mb:.0f} MB drop file, mean of {len(lookup['times'])} runs:")
print(f"  wc -l          {wc['mean']*1e3:7.1f} ms  ({mb/wc['mean']:6.0f} MB/s)")
print(f"  LookupField    {lookup['mean']*1e3:7.1f} ms  ({mb/lookup['mean']:6.0f} MB/s)")
print(f"  ratio          {lookup['mean']/wc['mean']:7.2f}")
PY
