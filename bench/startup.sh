#!/usr/bin/env bash
# The reader's silent start (no drop file) against a C program that only tests the same path,
# as a ratio of mean wall times (the goal: at most 1.1) and of peak memory, measured in one run.
# Runs in a private mount namespace with an empty /var/tmp, so the machine's drop file is neither
# seen nor touched.
#   bench/startup.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
reader=$build/bin/brieflet
reference=$build/bench/bench_path_exists
[ -x "$reader" ] && [ -x "$reference" ] || { echo "build first: $reader, $reference" >&2; exit 2; }

if [ "${BRIEFLET_PRIVATE_VAR_TMP:-}" != 1 ]; then
    exec "$(dirname "$0")/../tests/support/private_var_tmp.sh" bash "$0" "$build"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Started directly (-N), without a shell whose own start would be measured and subtracted.
hyperfine -N --warmup 50 --runs "${RUNS:-2000}" --export-json "$out/t.json" "$reference" "$reader" \
    >/dev/null 2>"$out/hyperfine.log" || { cat "$out/hyperfine.log" >&2; exit 1; }

peak_kib() {  # median of the peak resident set sizes of 21 runs
    for _ in $(seq 21); do /usr/bin/time -f %M "$1" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 11p
}
ref_mem=$(peak_kib "$reference")
reader_mem=$(peak_kib "$reader")

python3 - "$out/t.json" "$ref_mem" "$reader_mem" "$(dirname "$(realpath "$0")")" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[4])
import goals
runs = json.load(open(sys.argv[1]))["results"]
ref, reader = runs[0], runs[1]
ref_mem, reader_mem = int(sys.argv[2]), int(sys.argv[3])
print(f"silent start, mean of {len(reader['times'])} runs:")
print(f"  path test in C     {ref['mean']*1e6:8.0f} us  (median {ref['median']*1e6:.0f} us)")
print(f"  brieflet           {reader['mean']*1e6:8.0f} us  (median {reader['median']*1e6:.0f} us)")
print(f"peak memory (median of 21 runs): C {ref_mem} KiB, brieflet {reader_mem} KiB, "
      f"ratio {reader_mem/ref_mem:.2f}")
goals.check("Linux", "silent start / C program", reader["mean"] / ref["mean"], "<=", 1.1)
PY
