#!/usr/bin/env python3
"""Prints the edge sharpness of a region of a PPM picture: the mean of the strongest tenth of the
luminance steps between neighbouring pixels, in grey levels per pixel, taken within each pair of
columns and of rows (pixels 0 and 1, 2 and 3, ...). The same lettering drawn at twice the
resolution keeps its steps as steep as at its own size. Scaled up from it, smoothly every edge
spreads over twice the pixels and its steps are about half as steep, and by repeating pixels each
pair is one pixel twice, without a step inside.
Usage: edge_sharpness.py PICTURE.ppm LEFT TOP WIDTH HEIGHT"""

import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def main():
    path, left, top, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    w, h, rgb = read_ppm(path)
    assert left + width <= w and top + height <= h, "the region lies outside the picture"
    grey = [[0.299 * rgb[(y * w + x) * 3] + 0.587 * rgb[(y * w + x) * 3 + 1] + 0.114 * rgb[(y * w + x) * 3 + 2]
             for x in range(left, left + width)] for y in range(top, top + height)]
    steps = []
    for y in range(height):
        for x in range(width):
            if x % 2 == 0 and x + 1 < width:
                steps.append(abs(grey[y][x + 1] - grey[y][x]))
            if y % 2 == 0 and y + 1 < height:
                steps.append(abs(grey[y + 1][x] - grey[y][x]))
    steps = sorted((s for s in steps if s > 8), reverse=True)
    strongest = steps[:max(1, len(steps) // 10)]
    print("%.1f" % (sum(strongest) / len(strongest)))


if __name__ == "__main__":
    main()
