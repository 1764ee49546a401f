#!/usr/bin/env python3
"""Checks the committed pictures in the folder given as the first argument: the banners are
uncompressed 24-bit BMPs of their window's size with dark lettering on a white ground, clear of
what the window cuts off; the icon is a one-image 32 x 32 4-bit ICO with its transparency mask;
the PNGs have their stated sizes."""

import os
import struct
import sys

problems = []


def check(condition, message):
    if not condition:
        problems.append(message)
    return condition


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def check_banner(folder, name, width, height, hidden_rows=0):
    data = read(folder, name)
    if not check(data[:2] == b"BM" and len(data) >= 54, name + ": not a BMP"):
        return
    size, offset = struct.unpack_from("<I4xI", data, 2)
    header, w, h, planes, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    check((w, h) == (width, height), "%s: %dx%d, want %dx%d" % (name, w, h, width, height))
    check((bpp, compression, planes) == (24, 0, 1),
          "%s: %d bpp, compression %d, want uncompressed 24 bpp" % (name, bpp, compression))
    row = (w * 3 + 3) & ~3
    if not check(size == len(data) and offset + row * abs(h) <= len(data),
                 name + ": file size does not match its header"):
        return
    pixels = [data[offset + y * row + x * 3:offset + y * row + x * 3 + 3]
              for y in range(abs(h)) for x in range(w)]
    white = sum(p == b"\xff\xff\xff" for p in pixels)
    dark = sum(max(p) < 128 for p in pixels)
    check(white > len(pixels) // 2, name + ": the ground is not white")
    check(dark > len(pixels) // 50, name + ": no lettering")
    corners = [pixels[0], pixels[w - 1], pixels[-1], pixels[-w]]
    check(all(p == b"\xff\xff\xff" for p in corners), name + ": lettering touches the edge")
    # Rows are stored bottom up; the window cuts off the bottom hidden_rows.
    check(all(p == b"\xff\xff\xff" for p in pixels[:hidden_rows * w]),
          name + ": lettering in the bottom rows, which the window does not show")


def check_ico(folder, name):
    data = read(folder, name)
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if not check((reserved, kind, count) == (0, 1, 1), name + ": not a one-image icon"):
        return
    w, h, colours, _, planes, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, 6)
    check((w, h, colours, bpp) == (32, 32, 16, 4), "%s: directory says %dx%d, %d colours, %d bpp"
          % (name, w, h, colours, bpp))
    if not check(offset + length == len(data), name + ": image length does not match the file"):
        return
    _, bw, bh, _, bbpp, compression = struct.unpack_from("<IiiHHI", data, offset)
    check((bw, bh, bbpp, compression) == (32, 64, 4, 0),
          "%s: bitmap %dx%d %d bpp, want 32x64 (colours and mask) 4 bpp" % (name, bw, bh, bbpp))
    # 40 header + 16 palette entries + 32 rows of 16 bytes (colour) + 32 rows of 4 bytes (mask)
    check(length == 40 + 64 + 32 * 16 + 32 * 4, name + ": colour bitmap or mask missing")
    mask = data[offset + length - 32 * 4:offset + length]
    transparent = sum(bin(b).count("1") for b in mask)
    check(0 < transparent < 32 * 32, name + ": the mask is all opaque or all transparent")


def check_png(folder, name, size, alpha):
    data = read(folder, name)
    if not check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", name + ": not PNG"):
        return
    w, h, depth, colour_type = struct.unpack_from(">IIBB", data, 16)
    check((w, h) == (size, size), "%s: %dx%d, want %dx%d" % (name, w, h, size, size))
    if alpha:
        check(colour_type in (4, 6), name + ": no alpha channel")


def main():
    folder = sys.argv[1]
    check_banner(folder, "reader-banner.bmp", 220, 45)
    check_banner(folder, "composer-banner.bmp", 198, 43, hidden_rows=2)
    check_ico(folder, "icon.ico")
    check_png(folder, "icon.png", 32, alpha=True)
    for size in (32, 48, 128):
        check_png(folder, "icons/hicolor/%dx%d/apps/brieflet.png" % (size, size), size, alpha=True)
    svg = read(folder, "icons/hicolor/scalable/apps/brieflet.svg")
    check(b"<svg" in svg and b'viewBox="0 0 32 32"' in svg, "brieflet.svg: not the icon")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
