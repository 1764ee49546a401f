#!/usr/bin/env bash
# LookupField of a key that is absent from a drop file, against `wc -l` on the same file, as a
# ratio of mean (and of median) wall times measured in one run, for each size given (in MB; 1,
# 100 and 1000 unless given). The file is written into a temporary folder (TMPDIR, else /tmp),
# read by each program before the runs that count, so both find it in the page cache, and
# deleted afterwards.
#   bench/lookup.sh [BUILD_DIR] [SIZE_MB...]        (RUNS=15)
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 100 1000)
probe=$build/bench/bench_lookup_field
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -1)
free_mb=$(df -Pm "$dir" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt $((largest + largest / 10 + 100)) ]; then
    echo "not enough free space in $dir for a $largest MB file ($free_mb MB free)" >&2
    exit 2
fi

for size in "${sizes[@]}"; do
    file=$dir/messages.dat
    python3 - "$file" "$size" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
line = b"and then we went down to the harbour to look at the boats = fine\r\n"
head = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=A long letter\r\n"
per_block = 16 * 1024 * 1024 // len(line)
full_blocks, rest = divmod((size - len(head)) // len(line), per_block)
with open(path, "wb") as f:
    f.write(head)
    for _ in range(full_blocks):
        f.write(line * per_block)
    f.write(line * rest)
PY
    hyperfine -N --warmup 3 --runs "${RUNS:-15}" --export-json "$dir/$size.json" \
        "wc -l $file" "$probe Signature $file" >/dev/null 2>"$dir/hyperfine.log" ||
        { cat "$dir/hyperfine.log" >&2; exit 1; }
    stat -c %s "$file" >"$dir/$size.bytes"
    rm -f "$file"
done

python3 - "$dir" "${sizes[@]}" <<'PY'
import json, sys
folder, sizes = sys.argv[1], sys.argv[2:]
print("absent key: LookupField against wc -l on the same drop file, wall time:")
print(f"  {'size':>8} {'wc -l':>10} {'LookupField':>12} {'ratio':>6}   (median ratio; runs; LookupField MB/s)")
for size in sizes:
    wc, lookup = json.load(open(f"{folder}/{size}.json"))["results"]
    mb = int(open(f"{folder}/{size}.bytes").read()) / 1e6
    label = f"{size} MB" if int(size) < 1000 else f"{int(size) / 1000:g} GB"
    print(f"  {label:>8} {wc['mean'] * 1e3:7.1f} ms {lookup['mean'] * 1e3:9.1f} ms {lookup['mean'] / wc['mean']:6.2f}"
          f"   ({lookup['median'] / wc['median']:.2f}; {len(lookup['times'])}; {mb / lookup['mean']:.0f})")
PY
