"""Writes the drop files of the benchmarks' messages into a folder: a message of 1 KB, and the
shapes of the largest drop file (64 KiB, 65,536 bytes) that a typed or pasted text can take, each
file exactly as large as its name says. Beside each drop file NAME.dat, NAME.txt holds its message
text alone (the bytes after "message=", without the line break that ends the file), for a program
that opens or pastes the same text. Prints one line per case: the file's name without ".dat", a
space, and how the case reads in the results; the 1 KB message comes first.
    make_drop_files.py FOLDER"""
import os
import sys

folder = sys.argv[1]
LIMIT = 64 << 10
HEAD = b"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="
TAIL = b"\r\n"
WORDS = b"and then we went down to the harbour to look at the boats, all of them "
LINE = WORDS[:-1] + b"\r\n"


def write(name, size, unit):
    """A drop file of `size` bytes whose message is `unit` repeated, cut to fit, after a first
    line of text when `unit` alone would not make a waiting message."""
    first = b"" if unit.strip(b" \r\n") else b"Lunch at one\r\n"
    room = size - len(HEAD) - len(first) - len(TAIL)
    body = first + unit * (room // len(unit)) + unit[: room % len(unit)]
    with open(os.path.join(folder, name + ".dat"), "wb") as f:
        f.write(HEAD + body + TAIL)
    with open(os.path.join(folder, name + ".txt"), "wb") as f:
        f.write(body)


cases = [
    ("text_1k", 1000, LINE, "1 KB text"),
    ("text_64k", LIMIT, LINE, "64 KiB text"),
    ("short_lines_64k", LIMIT, b"a\r\n", "64 KiB short lines"),
    ("empty_lines_64k", LIMIT, b"\r\n", "64 KiB empty lines"),
    ("crs_64k", LIMIT, b"\r", "64 KiB nothing but CRs"),
    ("words_64k", LIMIT, WORDS, "64 KiB one line of words"),
    ("unbroken_64k", LIMIT, b"x", "64 KiB one unbroken line"),
]
for name, size, unit, label in cases:
    write(name, size, unit)
    print(f"{name} {label}")
