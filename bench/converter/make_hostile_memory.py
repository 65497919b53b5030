#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the PNG, APNG and JPEG pictures that stay inside every stated
limit (sides, pixels, frames, scans, file size) yet drive real memory or
time far past what the header formulas count: noise that deflate still packs
small (each row the row before shifted by one pixel), empty deflate blocks,
blank JPEG blocks. usage: make_hostile_memory.py FOLDER"""

import random
import struct
import sys
import zlib

from make_hostile import corpus_writers, png, png_chunk


def shifted_noise_rows(row_bytes, height, shift, seed=1):
    """Yields `height` filter-less PNG rows of `row_bytes` bytes: noise,
    each row the one before rotated by `shift` bytes, so deflate finds every
    row one match away (rows must stay within its 32 KiB window;
    level 1 misses most of those matches)."""
    noise = random.Random(seed).randbytes(row_bytes)
    for y in range(height):
        offset = (y * shift) % row_bytes
        yield b"\0" + noise[offset:] + noise[:offset]


def zlib_rows(rows):
    packer = zlib.compressobj(6, zlib.DEFLATED, 15, 9)
    parts = [packer.compress(row) for row in rows]
    parts.append(packer.flush())
    return b"".join(parts)


def png_shifted_noise(width, height, bit_depth, colour_type):
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    pixel_bytes = channels * bit_depth // 8
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    data = zlib_rows(shifted_noise_rows(width * pixel_bytes, height, pixel_bytes))
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def gradient_rows(side):
    """Yields filter-less RGBA rows of a smooth gradient (its thumbnail
    compresses well, so only the work of each frame shows)."""
    across = bytearray(side * 4)
    across[0::4] = bytes(x * 255 // side for x in range(side))
    across[2::4] = bytes(255 - x * 255 // side for x in range(side))
    across[3::4] = b"\xff" * side
    for y in range(side):
        across[1::4] = bytes([y * 255 // side]) * side
        yield b"\0" + bytes(across)


def apng_picture_then_transparent(side, frames):
    """An RGBA animation: a whole canvas of a gradient, then `frames` - 1
    whole-canvas frames that are fully transparent and blended over it, so
    they change nothing."""
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    out = [b"\x89PNG\r\n\x1a\n", png_chunk(b"IHDR", header), png_chunk(b"acTL", struct.pack(">II", frames, 0))]
    sequence = 0

    def control(blend):
        nonlocal sequence
        out.append(png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, side, side, 0, 0, 1, 10, 0, blend)))
        sequence += 1

    control(0)
    out.append(png_chunk(b"IDAT", zlib_rows(gradient_rows(side))))
    clear = zlib.compress(bytes(side * 4 + 1) * side, 9)
    for _ in range(frames - 1):
        control(1)
        out.append(png_chunk(b"fdAT", struct.pack(">I", sequence) + clear))
        sequence += 1
    out.append(png_chunk(b"IEND", b""))
    return b"".join(out)


def write_apng_led_by_empty_blocks(path, side, empty_bytes):
    """A one-frame APNG (16x16 grey would do; `side` keeps it plain) whose
    zlib stream starts with `empty_bytes` of empty stored deflate blocks
    (5 bytes each, inflating to nothing), spread over 64 MiB fdAT-free IDATs."""
    header = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
    empty = b"\x00\x00\x00\xff\xff"  # BFINAL 0, stored, LEN 0, NLEN 0xffff
    chunk_bytes = (64 << 20) // len(empty) * len(empty)
    body = bytes(side + 1) * side
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    tail = packer.compress(body) + packer.flush()
    adler = struct.pack(">I", zlib.adler32(body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"acTL", struct.pack(">II", 1, 0)))
        f.write(png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", 0, side, side, 0, 0, 1, 10, 0, 0)))
        f.write(png_chunk(b"IDAT", b"\x78\x01"))
        block = png_chunk(b"IDAT", empty * (chunk_bytes // len(empty)))
        for _ in range(empty_bytes // chunk_bytes):
            f.write(block)
        f.write(png_chunk(b"IDAT", tail + adler))
        f.write(png_chunk(b"IEND", b""))


# ---------------------------------------------------------------- JPEG

def jpeg_segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def baseline_jpeg_blank(side, sampling):
    """A baseline JPEG whose every block is blank. One Huffman table of a
    single one-bit code serves both the DC difference 0 and the AC end of
    block, so every block costs two zero bits and the scan is zero bytes.
    sampling: (h, v) factors of each component."""
    components = len(sampling)
    frame = struct.pack(">BHHB", 8, side, side, components)
    frame += b"".join(bytes([i + 1, (h << 4) | v, 0]) for i, (h, v) in enumerate(sampling))
    max_h = max(h for h, _ in sampling)
    max_v = max(v for _, v in sampling)
    mcus = -(-side // (8 * max_h)) * -(-side // (8 * max_v))
    bits = mcus * sum(h * v for h, v in sampling) * 2
    one_code = bytes([1] + [0] * 15) + b"\x00"
    scan_header = bytes([components]) + b"".join(bytes([i + 1, 0x00]) for i in range(components)) + b"\x00\x3f\x00"
    whole, rest = divmod(bits, 8)
    data = bytes(whole) + (bytes([(1 << (8 - rest)) - 1]) if rest else b"")
    return (b"\xff\xd8" + jpeg_segment(0xDB, b"\0" + b"\1" * 64) + jpeg_segment(0xC0, frame)
            + jpeg_segment(0xC4, b"\x00" + one_code) + jpeg_segment(0xC4, b"\x10" + one_code)
            + jpeg_segment(0xDA, scan_header) + data + b"\xff\xd9")


def main():
    write, write_to = corpus_writers(sys.argv[1])

    write("png-4000x45000-rgba16-shifted-noise.png", lambda: png_shifted_noise(4000, 45000, 16, 6))
    write("jpeg-16384-444-blank.jpg", lambda: baseline_jpeg_blank(16384, [(1, 1)] * 3))
    write("jpeg-16384-420-blank.jpg", lambda: baseline_jpeg_blank(16384, [(2, 2), (1, 1), (1, 1)]))
    write("jpeg-16384-4-components-blank.jpg", lambda: baseline_jpeg_blank(16384, [(1, 4), (4, 1), (1, 1), (1, 1)]))
    write_to("apng-700mb-empty-blocks.png", lambda part: write_apng_led_by_empty_blocks(part, 64, 700_000_000))
    write("png-16384-rgba8-flat.png", lambda: png(16384, 16384, 8, 6))
    write("png-16384-rgb16-flat.png", lambda: png(16384, 16384, 16, 2))
    write("apng-6000-29-frames.png", lambda: apng_picture_then_transparent(6000, 29))
    write("apng-6000-7-frames.png", lambda: apng_picture_then_transparent(6000, 7))


if __name__ == "__main__":
    main()
