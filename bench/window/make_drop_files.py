"""Writes the drop files of window.sh's message sizes and shapes into a folder, each exactly as
large as its name says (a file of the limit is the largest a reader accepts), and prints one line
per case: the file's name without ".dat", a space, and how the case reads in the results.
    make_drop_files.py FOLDER LIMIT_BYTES"""
import os
import sys

folder, limit = sys.argv[1], int(sys.argv[2])
HEAD = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="
TAIL = b"\r\n"
LINE = b"and then we went down to the harbour to look at the boats, all of them\r\n"


def size_label(size):
    if size % (1 << 20) == 0:
        return f"{size >> 20} MiB"
    if size % 1000000 == 0:
        return f"{size // 1000000} MB"
    return f"{size / 1000:g} KB"


def write(name, size, unit):
    """A drop file of `size` bytes whose message is `unit` repeated, cut to fit, after a first
    line of text when `unit` alone would not make a waiting message."""
    first = b"" if unit.strip(b" \r\n") else b"Lunch at one\r\n"
    room = size - len(HEAD) - len(first) - len(TAIL)
    body = first + unit * (room // len(unit)) + unit[: room % len(unit)]
    with open(os.path.join(folder, name + ".dat"), "wb") as f:
        f.write(HEAD + body + TAIL)


cases = [
    ("text_1k", 1000, LINE, "text"),
    ("text_1m", 1000000, LINE, "text"),
    ("text_limit", limit, LINE, "text"),
    ("unbroken_1m", 1 << 20, b"x", "one line without spaces"),
    ("unbroken_limit", limit, b"x", "one line without spaces"),
    ("short_lines_limit", limit, b"a\r\n", "lines of one letter"),
    ("empty_lines_limit", limit, b"\r\n", "empty lines"),
    ("crs_limit", limit, b"\r", "nothing but CRs"),
]
for name, size, unit, shape in cases:
    write(name, size, unit)
    print(f"{name} {size_label(size)} {shape}")
