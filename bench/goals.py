"""The benchmarks' goals: each figure printed beside its goal and whether it is met, as
    silent start / C program: 1.04 (goal <= 1.1) MET
and, when the environment names a file in BENCH_GOALS, also appended to it (one line of
PLATFORM, LABEL, FIGURE, GOAL and NOTE, tab-separated) for bench/run.sh's summary. A goal over
several messages takes the worst, which the note after the goal names.
    goals.py PLATFORM LABEL VALUE OP LIMIT [UNIT]    one goal; VALUE "-" for none measured
    goals.py --summary FILE [BEFORE_FILE]            every goal of a run, by platform, each
                                                     beside its figure before the change
From Python: import goals; goals.check(platform, label, value, op, limit, unit="", note="")."""
import os
import sys


def check(platform, label, value, op, limit, unit="", note=""):
    """Prints the goal's line (indented) and keeps it; a value of None is not met."""
    suffix = f" {unit}" if unit else ""
    met = value is not None and (value <= limit if op == "<=" else value < limit)
    if value is None:
        figure = "not measured"
    else:
        figure = f"{value:.1f}{suffix}" if unit else f"{value:.2f}"
    goal = f"(goal {op} {limit:g}{suffix}) {'MET' if met else 'NOT MET'}"
    print(f"  {label}: {figure} {goal}{note and ', ' + note}")
    if os.environ.get("BENCH_GOALS"):
        with open(os.environ["BENCH_GOALS"], "a") as f:
            f.write(f"{platform}\t{label}\t{figure}\t{goal}\t{note}\n")
    return met


def read(path):
    rows = []
    if path and os.path.exists(path):
        rows = [line.rstrip("\n").split("\t") for line in open(path) if line.strip()]
    return rows


def summary(path, before_path=None):
    rows, before = read(path), {(r[0], r[1]): r for r in read(before_path)}
    platform = None
    for row in rows:
        if row[0] != platform:
            platform = row[0]
            print(f"goals, {platform}:")
        line = f"  {row[1]}: {row[2]} {row[3]}{row[4] and ', ' + row[4]}"
        if before_path:
            was = before.get((row[0], row[1]))
            line += f"   (before: {was[2]}, {was[3].rsplit(') ', 1)[1]})" if was else "   (before: not measured)"
        print(line)
    unmet = sum(1 for row in rows if row[3].endswith("NOT MET"))
    print(f"{len(rows) - unmet} of {len(rows)} goals met")


if __name__ == "__main__":
    if sys.argv[1] == "--summary":
        summary(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    else:
        platform, label, value, op, limit = sys.argv[1:6]
        check(platform, label, None if value == "-" else float(value), op, float(limit),
              sys.argv[6] if len(sys.argv) > 6 else "")
