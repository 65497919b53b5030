#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Draws the pictures Pictograve ships beside its executable and writes them
into resources/: the hand pointer HAND-M.CUR, the drag pointer drag.ico and the
program icon (PNG in two sizes). Pure Python, no image library: every pixel is
drawn here, so the files are entirely our own. It also writes the program icon
at every size a desktop's icon theme asks for into resources/icons/ (installed
into share/icons/hicolor). Run it again after changing a drawing and commit the
results."""

import math
import struct
import sys
import zlib
from pathlib import Path

TRANSPARENT = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def blend(self, x, y, colour, coverage):
        """Paints colour over what is there with the given coverage (0..1)."""
        if not (0 <= x < self.size and 0 <= y < self.size) or coverage <= 0:
            return
        r, g, b, a = colour
        a = a * min(coverage, 1.0) / 255.0
        br, bg, bb, ba = self.pixels[y][x]
        ba /= 255.0
        out_a = a + ba * (1 - a)
        if out_a == 0:
            return
        mix = lambda c, d: round((c * a + d * ba * (1 - a)) / out_a)
        self.pixels[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), round(out_a * 255))

    def fill_shape(self, inside, colour, samples=4):
        """Fills the points for which inside(x, y) holds, antialiased."""
        step = 1.0 / samples
        for y in range(self.size):
            for x in range(self.size):
                hits = sum(
                    inside(x + (i + 0.5) * step, y + (j + 0.5) * step)
                    for i in range(samples)
                    for j in range(samples)
                )
                self.blend(x, y, colour, hits / (samples * samples))

    def bgra_rows_bottom_up(self):
        rows = []
        for row in reversed(self.pixels):
            rows.append(b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in row))
        return rows


def from_art(art, palette):
    size = max(len(art), max(len(line) for line in art))
    size = 32 if size <= 32 else size
    canvas = Canvas(size)
    for y, line in enumerate(art):
        for x, ch in enumerate(line):
            if ch in palette:
                canvas.put(x, y, palette[ch])
    return canvas


def icon_directory_entry(canvas, hotspot, image_bytes, offset):
    width = canvas.size if canvas.size < 256 else 0
    if hotspot is None:  # icon: colour planes and bit count
        field1, field2 = 1, 32
    else:  # cursor: the hotspot
        field1, field2 = hotspot
    return struct.pack("<BBBBHHII", width, width, 0, 0, field1, field2, len(image_bytes), offset)


def dib_image(canvas):
    size = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(canvas.bgra_rows_bottom_up())
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.pixels):
        bits = bytearray(mask_row_bytes)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def icon_file(canvas, hotspot=None):
    """An ICO file (hotspot None) or a CUR file with one 32-bit image."""
    image = dib_image(canvas)
    kind = 1 if hotspot is None else 2
    head = struct.pack("<HHH", 0, kind, 1)
    entry = icon_directory_entry(canvas, hotspot, image, 6 + 16)
    return head + entry + image


def png_file(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in canvas.pixels)
    ihdr = struct.pack(">IIBBBBB", canvas.size, canvas.size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# A pointing hand, the tip of the index finger at the hotspot.
HAND = [
    "      BB",
    "     BWWB",
    "     BWWB",
    "     BWWB",
    "     BWWB",
    "     BWWBBB",
    "     BWWBWWBBB",
    "     BWWBWWBWWBB",
    "  BB BWWBWWBWWBWB",
    " BWWBBWWWWWWWWBWWB",
    " BWWWBWWWWWWWWWWWB",
    "  BWWWWWWWWWWWWWWB",
    "   BWWWWWWWWWWWWWB",
    "   BWWWWWWWWWWWWWB",
    "    BWWWWWWWWWWWWB",
    "    BWWWWWWWWWWWB",
    "     BWWWWWWWWWWB",
    "     BWWWWWWWWWWB",
    "      BWWWWWWWWB",
    "      BWWWWWWWWB",
    "      BBBBBBBBBB",
]
HAND_HOTSPOT = (6, 0)


def drag_pointer():
    """A picture card with an up-and-down arrow: moving an entry in the list."""
    c = Canvas(32)
    paper = (250, 250, 246, 255)
    edge = (60, 64, 72, 255)
    sky = (120, 176, 230, 255)
    hill = (88, 160, 96, 255)
    arrow = (30, 96, 200, 255)
    # card
    for y in range(4, 24):
        for x in range(2, 20):
            c.put(x, y, edge if x in (2, 19) or y in (4, 23) else paper)
    for y in range(6, 17):
        for x in range(4, 18):
            c.put(x, y, sky)
    c.fill_shape(lambda x, y: 4 <= x < 18 and 6 <= y < 17 and y > 13 - 3 * math.sin((x - 4) / 4.5), hill)
    c.fill_shape(lambda x, y: (x - 14.5) ** 2 + (y - 9) ** 2 < 3.2, (250, 210, 60, 255))
    for x in range(4, 18, 2):
        c.put(x, 19, edge)
        c.put(x + 1, 21, edge)
    # arrow up and down, white rim then blue body
    def arrow_shape(grow):
        def inside(x, y):
            cx = 25.5
            if 10 - grow <= y <= 22 + grow and abs(x - cx) <= 1.5 + grow:
                return True
            head_up = 4 - grow * 1.6 <= y <= 10 and abs(x - cx) <= (y - 4 + grow * 1.6) * 0.9
            head_down = 22 <= y <= 28 + grow * 1.6 and abs(x - cx) <= (28 + grow * 1.6 - y) * 0.9
            return head_up or head_down
        return inside
    c.fill_shape(arrow_shape(1.2), WHITE)
    c.fill_shape(arrow_shape(0.0), arrow)
    return c


def program_icon(size):
    """A landscape picture with a smaller copy of itself in front: thumbnails."""
    c = Canvas(size)
    s = size / 64.0

    def landscape(x0, y0, w, h, frame_colour):
        def card(x, y):
            return x0 <= x < x0 + w and y0 <= y < y0 + h
        c.fill_shape(lambda x, y: x0 - 1.2 * s <= x < x0 + w + 1.2 * s and y0 - 1.2 * s <= y < y0 + h + 1.2 * s,
                     frame_colour, 2)
        c.fill_shape(lambda x, y: card(x, y), (126, 186, 236, 255), 2)
        c.fill_shape(lambda x, y: card(x, y) and (x - (x0 + 0.72 * w)) ** 2 + (y - (y0 + 0.3 * h)) ** 2
                     < (0.11 * w) ** 2, (252, 206, 64, 255))
        c.fill_shape(lambda x, y: card(x, y) and y > y0 + h * (0.62 - 0.28 * math.exp(-((x - x0 - 0.35 * w) / (0.22 * w)) ** 2)),
                     (70, 150, 84, 255))
        c.fill_shape(lambda x, y: card(x, y) and y > y0 + h * (0.78 - 0.12 * math.sin((x - x0) / w * 3.2)),
                     (46, 118, 64, 255))

    landscape(4 * s, 6 * s, 46 * s, 36 * s, (250, 250, 250, 255))
    landscape(30 * s, 34 * s, 28 * s, 22 * s, (250, 250, 250, 255))
    return c


# The sizes desktops look up in the hicolor theme (menus 16-32, launchers and
# software centres 48-256).
THEME_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources"
    root.mkdir(parents=True, exist_ok=True)
    hand = from_art(HAND, {"B": BLACK, "W": WHITE})
    (root / "HAND-M.CUR").write_bytes(icon_file(hand, HAND_HOTSPOT))
    (root / "drag.ico").write_bytes(icon_file(drag_pointer()))
    (root / "pictograve.png").write_bytes(png_file(program_icon(256)))
    (root / "pictograve-48.png").write_bytes(png_file(program_icon(48)))
    (root / "icons").mkdir(exist_ok=True)
    for size in THEME_ICON_SIZES:
        (root / "icons" / f"pictograve-{size}.png").write_bytes(png_file(program_icon(size)))


if __name__ == "__main__":
    main()
