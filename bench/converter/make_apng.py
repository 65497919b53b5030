#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Makes the animated PNGs of bench/converter/apng.sh in the given folder:
pictures of the kind screen recorders and sticker sets produce, and hostile
ones that promise a big canvas or many frames for a few bytes."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def stream(width, height, pixel):
    if isinstance(pixel, bytes):  # flat: one row, compressed again and again
        packer = zlib.compressobj(6)
        row = b"\0" + pixel * width
        return b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += pixel(x, y)
    return zlib.compress(bytes(rows), 6)


def frame_control(sequence, width, height, left, top, dispose, blend):
    return chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, left, top, 1, 25, dispose, blend))


def animation(width, height, frames):
    """frames: (width, height, left, top, dispose, blend, pixel) tuples; the first is the IDAT one."""
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    out += chunk(b"acTL", struct.pack(">II", len(frames), 0))
    sequence = 0
    for i, (w, h, left, top, dispose, blend, pixel) in enumerate(frames):
        out += frame_control(sequence, w, h, left, top, dispose, blend)
        sequence += 1
        data = stream(w, h, pixel)
        if i == 0:
            out += chunk(b"IDAT", data)
        else:
            out += chunk(b"fdAT", struct.pack(">I", sequence) + data)
            sequence += 1
    return out + chunk(b"IEND", b"")


def sprite(x, y):
    inside = (x - 40) ** 2 + (y - 40) ** 2 < 1600
    return bytes((255, 200, 0, 255 if inside else 0))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    gradient = lambda x, y: bytes((x & 255, y & 255, (x + y) & 255, 255))
    # A 500x500 recording: a backdrop, then 99 frames of a sprite moving over it.
    frames = [(500, 500, 0, 0, 0, 0, gradient)]
    frames += [(80, 80, (7 * i) % 420, (3 * i) % 420, 2, 1, sprite) for i in range(1, 100)]
    pictures = {"recording-500x500-100-frames.png": animation(500, 500, frames)}
    # A 4000x3000 flat canvas, then 9 frames of one pixel: every frame costs a
    # whole canvas shrunk.
    flat = b"\x10\x20\x30\xff"
    wide = [(4000, 3000, 0, 0, 0, 0, flat)] + [(1, 1, i, i, 0, 0, flat) for i in range(1, 10)]
    pictures["canvas-4000x3000-10-frames.png"] = animation(4000, 3000, wide)
    # A 16384x16384 canvas (a 1 MB file) of 4 frames: refused for memory at once.
    huge = [(16384, 16384, 0, 0, 0, 0, flat)] + [(1, 1, i, i, 0, 0, flat) for i in range(1, 4)]
    pictures["canvas-16384-4-frames.png"] = animation(16384, 16384, huge)
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
