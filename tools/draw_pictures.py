#!/usr/bin/env python3
"""Draws the two banner bitmaps and the shared envelope icon into resources/.

Re-run after changing a drawing, then look at the results and commit them:

    python3 tools/draw_pictures.py            # writes into resources/ next to this folder
    python3 tools/draw_pictures.py OUTDIR     # writes into OUTDIR instead

Needs Python 3 (standard library only), ImageMagick's `convert` and the URW base 35 fonts
(Debian: imagemagick fonts-urw-base35). The build does not run this: it uses the committed files,
so building needs neither the fonts nor ImageMagick.

The banners are lettered by ImageMagick at four times their size and scaled down, which gives the
soft, anti-aliased edges; this script then writes them as plain 24-bit BMPs itself, so the files
do not depend on ImageMagick's choice of BMP header. The icon is drawn here from a handful of
rectangles on a 32-unit grid: at 32 and 64 pixels they fall on whole pixels and give crisp
16-colour pixel art, at the other theme sizes they are scaled and anti-aliased. Every banner and
the window icon are drawn at twice their size too, for screens at a scale of 2.
"""

import os
import struct
import subprocess
import sys
import zlib

FONT_DIR = "/usr/share/fonts/opentype/urw-base35"
SUPERSAMPLE = 4


# --- files -------------------------------------------------------------------------------------

def write_bmp24(path, width, height, rgb):
    """rgb: bytes, rows top to bottom, 3 bytes per pixel."""
    row_size = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[x * 3:x * 3 + 3]
            pixels += bytes((b, g, r))
        pixels += b"\0" * (row_size - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_png_rgba(path, width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico4_image(size, palette, indices, opaque):
    """One ICO image: 4-bit colour bitmap (XOR) plus 1-bit transparency (AND) mask."""
    xor_row = ((size * 4 + 31) // 32) * 4
    and_row = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(xor_row)
        bits = bytearray(and_row)
        for x in range(size):
            i = y * size + x
            index = indices[i] if opaque[i] else 0
            row[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if not opaque[i]:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += row
        mask += bits
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask),
                       0, 0, 16, 0)
    return info + colours + xor + mask


def write_ico4(path, images):
    """An ICO of 4-bit images, given as (size, image bytes) in order."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(image for _, image in images))


# --- banners -----------------------------------------------------------------------------------

def letter(text, font, colour, width, height, box, stroke, blur=0.0):
    """Letters text with ImageMagick at SUPERSAMPLE times the size, fitted into box=(w, h) and
    centred on a white width x height ground; returns the pixels as rgb bytes. stroke thickens the
    letters and blur softens their edges, both in pixels of the final picture."""
    command = ["convert", "-background", "white", "-fill", colour, "-stroke", colour,
               "-strokewidth", "%g" % (stroke * SUPERSAMPLE), "-font", os.path.join(FONT_DIR, font),
               "-pointsize", str(40 * SUPERSAMPLE), "label:" + text,
               "-blur", "0x%g" % (blur * SUPERSAMPLE), "-trim", "+repage",
               "-resize", "%dx%d" % box, "-gravity", "center", "-extent", "%dx%d" % (width, height),
               "-depth", "8", "ppm:-"]
    ppm = subprocess.run(command, check=True, capture_output=True).stdout
    parts = ppm.split(maxsplit=4)
    assert parts[0] == b"P6" and int(parts[1]) == width and int(parts[2]) == height
    return parts[4][:width * height * 3]


# Each picture is drawn once at its own size and once at twice that (the same drawing at twice
# the resolution, not an upscale), for screens at a scale of 2: the files "NAME@2x.bmp".
SCALES = ((1, ""), (2, "@2x"))


def draw_reader_banner(out):
    # Z003 is a chancery script; a thin stroke in the letter colour gives it a little more weight,
    # so it stays legible at this small size.
    for s, suffix in SCALES:
        rgb = letter("You have a new message!", "Z003-MediumItalic.otf", "#0b5a1e", 220 * s, 45 * s,
                     (214 * s, 36 * s), stroke=0.3 * s)
        write_bmp24(os.path.join(out, "reader-banner%s.bmp" % suffix), 220 * s, 45 * s, rgb)


def draw_composer_banner(out):
    # The composer shows only the top 41 rows of its 43-row banner, so the lettering is centred
    # in those and the two rows below stay white. Its soft edges are a third of a pixel of blur
    # at either size, as fine on a screen at a scale of 2 as at 1.
    for s, suffix in SCALES:
        rgb = letter("Brieflet 1.0", "URWBookman-DemiItalic.otf", "#4a1463", 198 * s, 41 * s,
                     (188 * s, 35 * s), stroke=0.25 * s, blur=0.35)
        rgb += b"\xff" * (198 * s * 2 * s * 3)
        write_bmp24(os.path.join(out, "composer-banner%s.bmp" % suffix), 198 * s, 43 * s, rgb)


# --- icon --------------------------------------------------------------------------------------

# The 16 colours of the classic VGA palette; the 32-pixel icon uses only these.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, RED, WHITE = (0, 0, 0), (128, 0, 0), (255, 0, 0), (255, 255, 255)

# Rectangles (left, top, right, bottom, colour) on a 32 x 32 grid, painted in order. The envelope
# spans the upper half of the square.
ENVELOPE = [
    (1, 1, 31, 17, BLACK),          # outline
    (2, 2, 30, 16, WHITE),          # paper
    (4, 7, 13, 8, BLACK),           # address lines, left half
    (4, 10, 15, 11, BLACK),
    (4, 13, 11, 14, BLACK),
    (22, 3, 29, 10, DARK_RED),      # stamp: dark red edge, red face
    (23, 4, 28, 9, RED),
]


def render_icon(size):
    """Returns rgba bytes of the envelope drawn at size x size, anti-aliased by exact pixel
    coverage of each rectangle."""
    scale = size / 32
    rgba = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]
    for left, top, right, bottom, colour in ENVELOPE:
        x0, y0, x1, y1 = left * scale, top * scale, right * scale, bottom * scale
        for y in range(int(y0), min(size, int(y1 + 0.999999))):
            cover_y = min(y + 1, y1) - max(y, y0)
            for x in range(int(x0), min(size, int(x1 + 0.999999))):
                a = cover_y * (min(x + 1, x1) - max(x, x0))
                if a <= 0:
                    continue
                p = rgba[y * size + x]
                out_a = a + p[3] * (1 - a)
                for c in range(3):
                    p[c] = (colour[c] * a + p[c] * p[3] * (1 - a)) / out_a
                p[3] = out_a
    return bytes(round(v if i % 4 < 3 else v * 255)
                 for p in rgba for i, v in enumerate(p))


def draw_icons(out):
    # The window icon: 32 pixels, and 64 for a scale of 2, both whole-pixel 16-colour images of
    # the same rectangles in one ICO, from which Windows and the Qt windows take the size they
    # need.
    images = []
    for size in (32, 64):
        rgba = render_icon(size)
        opaque = [rgba[i * 4 + 3] == 255 for i in range(size * size)]
        assert all(rgba[i * 4 + 3] in (0, 255) for i in range(size * size)), "window icon must be crisp"
        indices = [PALETTE.index(tuple(rgba[i * 4:i * 4 + 3])) if opaque[i] else 0
                   for i in range(size * size)]
        images.append((size, ico4_image(size, PALETTE, indices, opaque)))
    write_ico4(os.path.join(out, "icon.ico"), images)
    write_png_rgba(os.path.join(out, "icon.png"), 32, 32, render_icon(32))
    for size in (32, 48, 128):
        folder = os.path.join(out, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png_rgba(os.path.join(folder, "brieflet.png"), size, size, render_icon(size))
    folder = os.path.join(out, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "brieflet.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
                'viewBox="0 0 32 32">\n')
        for left, top, right, bottom, colour in ENVELOPE:
            f.write('  <rect x="%g" y="%g" width="%g" height="%g" fill="#%02x%02x%02x" stroke="none"/>\n'
                    % (left, top, right - left, bottom - top, *colour))
        f.write("</svg>\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out, exist_ok=True)
    draw_reader_banner(out)
    draw_composer_banner(out)
    draw_icons(out)


if __name__ == "__main__":
    main()
