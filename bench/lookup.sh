#!/usr/bin/env bash
# LookupField of a key that is absent from a drop file, against `wc -l` on the same file, as a
# ratio of mean (and of median) wall times measured in one run, for each size given (in MB; 1,
# 100 and 1000 unless given), and once more at 100 MB on mixed text, whose lines begin with
# spaces, with the key's first letter and with bytes of 0x80 or more as well, so that the lines
# the first byte cannot decide have their share. Each file is written into a temporary folder
# (TMPDIR, else /tmp), read by each program before the runs that count, so both find it in the
# page cache, and deleted before the next.
#   bench/lookup.sh [BUILD_DIR] [SIZE_MB...]
#   RUNS=N runs of each program (unless given: 1000 for 1 MB or less, 40 up to 100 MB, else 15)
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 100 1000)
probe=$build/bench/bench_lookup_field
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
largest=$(printf '%s\n' "${sizes[@]}" 100 | sort -n | tail -1)
free_mb=$(df -Pm "$dir" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt $((largest + largest / 10 + 100)) ]; then
    echo "not enough free space in $dir for a $largest MB file ($free_mb MB free)" >&2
    exit 2
fi

# Writes the drop file $1 of about $2 MB: the four lines of a message, then lines of $3 (plain:
# one line of text again and again; mixed: several).
write_drop() {
    python3 - "$@" <<'PY'
import sys
path, size, shape = sys.argv[1], int(sys.argv[2]) * 1000 * 1000, sys.argv[3]
head = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=A long letter\r\n"
if shape == "plain":
    text = b"and then we went down to the harbour to look at the boats = fine\r\n"
else:
    text = (b"and then we went down to the harbour to look at the boats = fine\r\n"
            b"So we sat by the water until it was dark.\r\n"
            b"  the boats came in one by one\r\n"
            b"\r\n"
            b"\xc3\xa9t\xc3\xa9 = summer, said the man from the boat\r\n"
            b"see you soon, sent from the harbour\r\n"
            b"Tomorrow we go home again.\r\n")
per_block = 16 * 1024 * 1024 // len(text)
full_blocks, rest = divmod((size - len(head)) // len(text), per_block)
with open(path, "wb") as f:
    f.write(head)
    for _ in range(full_blocks):
        f.write(text * per_block)
    f.write(text * rest)
PY
}

cases=()
for size in "${sizes[@]}"; do cases+=("$size:plain"); done
cases+=("100:mixed")
for case in "${cases[@]}"; do
    size=${case%:*} shape=${case#*:}
    file=$dir/messages.dat
    write_drop "$file" "$size" "$shape"
    runs=${RUNS:-$((size <= 1 ? 1000 : size <= 100 ? 40 : 15))}
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$dir/$size.$shape.json" \
        "wc -l $file" "$probe Signature $file" >/dev/null 2>"$dir/hyperfine.log" ||
        { cat "$dir/hyperfine.log" >&2; exit 1; }
    stat -c %s "$file" >"$dir/$size.$shape.bytes"
    rm -f "$file"
done

python3 - "$dir" "${cases[@]}" <<'PY'
import json, sys
folder, cases = sys.argv[1], sys.argv[2:]
print("absent key: LookupField against wc -l on the same drop file, wall time:")
print(f"  {'size':>8} {'':5} {'wc -l':>10} {'LookupField':>12} {'ratio':>6}   (median ratio; runs; LookupField MB/s)")
for case in cases:
    size, shape = case.split(":")
    wc, lookup = json.load(open(f"{folder}/{size}.{shape}.json"))["results"]
    mb = int(open(f"{folder}/{size}.{shape}.bytes").read()) / 1e6
    label = f"{size} MB" if int(size) < 1000 else f"{int(size) / 1000:g} GB"
    print(f"  {label:>8} {shape:5} {wc['mean'] * 1e3:7.1f} ms {lookup['mean'] * 1e3:9.1f} ms {lookup['mean'] / wc['mean']:6.2f}"
          f"   ({lookup['median'] / wc['median']:.2f}; {len(lookup['times'])}; {mb / lookup['mean']:.0f})")
PY
