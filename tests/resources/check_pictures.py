#!/usr/bin/env python3
"""Checks the committed pictures in the folder given as the first argument: the banners are
uncompressed 24-bit BMPs of their window's size with dark lettering on a white ground, clear of
what the window cuts off; the icon is a 4-bit ICO of a 32 x 32 and a 64 x 64 image, each with its transparency mask;
the banners are there at twice their size too;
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


def check_ico(folder, name, sizes):
    """An ICO of one 4-bit image (colours and mask) for each of sizes, in that order, end to end."""
    data = read(folder, name)
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if not check((reserved, kind, count) == (0, 1, len(sizes)),
                 "%s: not an icon of %d images" % (name, len(sizes))):
        return
    end = 6 + 16 * count
    for i, size in enumerate(sizes):
        w, h, colours, _, planes, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        check((w, h, colours, bpp) == (size % 256, size % 256, 16, 4),
              "%s: image %d: directory says %dx%d, %d colours, %d bpp" % (name, i, w, h, colours, bpp))
        if not check(offset == end and offset + length <= len(data), name + ": images not end to end"):
            return
        end = offset + length
        _, bw, bh, _, bbpp, compression = struct.unpack_from("<IiiHHI", data, offset)
        check((bw, bh, bbpp, compression) == (size, 2 * size, 4, 0),
              "%s: bitmap %dx%d %d bpp, want %dx%d (colours and mask) 4 bpp" % (name, bw, bh, bbpp, size, 2 * size))
        # 40 header + 16 palette entries + the colour rows (4 bits a pixel) + the mask rows (1 bit)
        colour_row, mask_row = ((size * 4 + 31) // 32) * 4, ((size + 31) // 32) * 4
        check(length == 40 + 64 + size * colour_row + size * mask_row, name + ": colour bitmap or mask missing")
        mask = data[offset + length - size * mask_row:offset + length]
        transparent = sum(bin(b).count("1") for b in mask)
        check(0 < transparent < size * size, name + ": the mask is all opaque or all transparent")
    check(end == len(data), name + ": bytes after the last image")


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
    # Each banner at its own size and at twice that, for a scale of 2.
    for scale, suffix in ((1, ""), (2, "@2x")):
        check_banner(folder, "reader-banner%s.bmp" % suffix, 220 * scale, 45 * scale)
        check_banner(folder, "composer-banner%s.bmp" % suffix, 198 * scale, 43 * scale, hidden_rows=2 * scale)
    check_ico(folder, "icon.ico", (32, 64))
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
