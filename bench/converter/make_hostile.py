#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes small hostile pictures into a folder: files within the converter's
pixel limits whose headers or structure ask for great amounts of memory or
work. Each is built here byte by byte (zlib, LZW and the WebP and JPEG bit
streams), so no outside tool is needed. usage: make_hostile.py FOLDER"""

import os
import struct
import sys
import zlib

CHUNK = 64 << 20
_deflated_chunks = {}


def zlib_repeated(count, value=0):
    """A zlib stream of `count` bytes of `value`, made without holding them:
    one 64 MiB block is compressed once and repeated (each ends in a full
    flush, so the copies are independent), and the checksum is worked out."""
    parts = [b"\x78\xda"]
    whole, rest = divmod(count, CHUNK)
    if whole:
        if value not in _deflated_chunks:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            _deflated_chunks[value] = c.compress(bytes([value]) * CHUNK) + c.flush(zlib.Z_FULL_FLUSH)
        parts.append(_deflated_chunks[value] * whole)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    parts.append(c.compress(bytes([value]) * rest) + c.flush())
    a = (1 + count * value) % 65521
    b = (count + value * count * (count + 1) // 2) % 65521
    parts.append(struct.pack(">I", (b << 16) | a))
    return b"".join(parts)


# ---------------------------------------------------------------- PNG

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, bit_depth=8, colour_type=0, extra=(), pixel=0):
    """A PNG whose every sample is `pixel` (filter None on every row)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row = 1 + (width * channels * bit_depth + 7) // 8
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    if pixel == 0:
        data = zlib_repeated(row * height)
    else:
        data = zlib.compress((b"\0" + bytes([pixel]) * (row - 1)) * height, 9)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + b"".join(extra) + png_chunk(b"IDAT", data)
            + png_chunk(b"IEND", b""))


# libpng inflates one text chunk to at most 8,000,000 bytes, but keeps every
# chunk it has inflated: a thousand chunks of 7.9 MB of spaces each.
TEXT_CHUNK_BYTES = 7_900_000
TEXT_CHUNKS = 1000


def png_with_text_bomb(kind):
    text = zlib.compress(b" " * TEXT_CHUNK_BYTES, 9)
    if kind == b"zTXt":
        chunk = png_chunk(b"zTXt", b"Comment\0\0" + text)
    else:
        chunk = png_chunk(b"iTXt", b"Comment\0\1\0\0\0" + text)
    return png(64, 64, 8, 2, extra=[chunk] * TEXT_CHUNKS, pixel=128)


# ---------------------------------------------------------------- ICO

def ico_directory(entries):
    """entries: (width, height, offset, size) of each directory entry."""
    return b"".join(struct.pack("<BBBBHHII", w & 0xFF, h & 0xFF, 0, 0, 1, 32, size, offset)
                    for w, h, offset, size in entries)


def ico_sharing(picture, width, height, count):
    directory_end = 6 + 16 * count
    entries = [(width, height, directory_end, len(picture))] * count
    return struct.pack("<HHH", 0, 1, count) + ico_directory(entries) + picture


def icon_bitmap(side):
    info = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytes([90, 140, 200, 255]) * (side * side)
    mask = bytes(((side + 31) // 32) * 4 * side)
    return info + pixels + mask


# ---------------------------------------------------------------- GIF

class LsbBits:
    """Bits packed from the least significant end, as GIF and WebP do."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        self.value |= value << self.count
        self.count += bits
        if self.count >= 4096:
            whole = self.count // 8
            self.out += (self.value & ((1 << (whole * 8)) - 1)).to_bytes(whole, "little")
            self.value >>= whole * 8
            self.count -= whole * 8

    def finish(self):
        whole = (self.count + 7) // 8
        self.out += self.value.to_bytes(whole, "little")
        self.value = self.count = 0
        return bytes(self.out)


def lzw_single_colour(pixels, min_code_size=2):
    """The LZW data a table-clearing GIF encoder writes for `pixels` pixels
    of colour 0, worked out run by run instead of pixel by pixel."""
    clear = 1 << min_code_size
    end = clear + 1
    bits = LsbBits()
    state = {"width": min_code_size + 1, "next": end + 1}
    state["limit"] = 1 << state["width"]

    def emit(code):
        bits.put(code, state["width"])
        if state["next"] >= state["limit"] and code <= 4095:
            state["width"] += 1
            state["limit"] = 1 << state["width"]

    def code_for(length):
        return 0 if length == 1 else end + length - 1

    emit(clear)
    remaining = pixels - 1
    length, longest = 1, 1
    while remaining > 0:
        grow = min(longest - length, remaining)
        length += grow
        remaining -= grow
        if remaining == 0:
            break
        emit(code_for(length))
        remaining -= 1
        if state["next"] >= 4095:
            emit(clear)
            state["width"] = min_code_size + 1
            state["limit"] = 1 << state["width"]
            state["next"] = end + 1
            longest = 1
        else:
            longest = length + 1
            state["next"] += 1
        length = 1
    emit(code_for(length))
    emit(end)
    data = bits.finish()
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return bytes([min_code_size]) + blocks + b"\0"


def gif(screen_width, screen_height, frames, delay=None):
    """frames: a list of (width, height) frames of colour 0 at the top left,
    or (width, height, count) for `count` identical frames."""
    out = [b"GIF89a", struct.pack("<HHBBB", screen_width, screen_height, 0xF0, 0, 0), b"\0\0\0\xff\xff\xff"]
    out.append(b"\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0")
    for frame in frames:
        width, height = frame[0], frame[1]
        count = frame[2] if len(frame) > 2 else 1
        one = b""
        if delay is not None:
            one += b"\x21\xf9\x04\x00" + struct.pack("<H", delay) + b"\0\0"
        one += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + lzw_single_colour(width * height)
        out.append(one * count)
    out.append(b"\x3b")
    return b"".join(out)


# ---------------------------------------------------------------- BMP

def write_one_bit_bmp(path, width, height):
    row = (width + 31) // 32 * 4
    offset = 14 + 40 + 8
    size = offset + row * height
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, row * height, 2835, 2835, 2, 0))
        f.write(b"\0\0\0\0\xff\xff\xff\0")
        f.truncate(size)  # the pixels are zeros: left as a hole


# ---------------------------------------------------------------- WebP

def vp8l_single_colour(width, height):
    """A lossless bit stream whose five prefix codes each hold one symbol, so
    a pixel costs no bits at all."""
    bits = LsbBits()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(0, 1)  # no alpha
    bits.put(0, 3)  # version
    bits.put(0, 1)  # no transform
    bits.put(0, 1)  # no colour cache
    bits.put(0, 1)  # no meta prefix codes
    for symbol in (100, 150, 200, 255, 0):  # green, red, blue, alpha, distance
        bits.put(1, 1)  # simple code
        bits.put(0, 1)  # one symbol
        bits.put(1, 1)  # of eight bits
        bits.put(symbol, 8)
    return bits.finish()


def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def webp_still(width, height):
    body = b"WEBP" + riff_chunk(b"VP8L", vp8l_single_colour(width, height))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def webp_animation(width, height, frames):
    frame = riff_chunk(b"ANMF", struct.pack("<I", 0)[:3] * 2 + (width - 1).to_bytes(3, "little")
                       + (height - 1).to_bytes(3, "little") + (100).to_bytes(3, "little") + b"\0"
                       + riff_chunk(b"VP8L", vp8l_single_colour(width, height)))
    vp8x = riff_chunk(b"VP8X", bytes([0x02, 0, 0, 0]) + (width - 1).to_bytes(3, "little")
                      + (height - 1).to_bytes(3, "little"))
    anim = riff_chunk(b"ANIM", b"\xff\xff\xff\xff" + struct.pack("<H", 0))
    body = b"WEBP" + vp8x + anim + frame * frames
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------- JPEG

class MsbBits:
    """Entropy-coded JPEG data: most significant bit first, 0xFF stuffed."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        self.value = (self.value << bits) | value
        self.count += bits
        while self.count >= 8:
            self.count -= 8
            byte = (self.value >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.value &= (1 << self.count) - 1

    def finish(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def jpeg_segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def progressive_jpeg_scan_bomb(side, scans):
    """A grey progressive JPEG: one DC scan, then the same empty AC scan
    `scans` times. Each AC scan covers every block with a few end-of-band
    runs, so it is a couple of hundred bytes however large the picture."""
    blocks = ((side + 7) // 8) ** 2
    out = [b"\xff\xd8", jpeg_segment(0xDB, b"\0" + b"\1" * 64),
           jpeg_segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00"),
           # DC: one code "0" for a difference of 0. AC: the fifteen
           # end-of-band runs EOB0 .. EOB14, a four-bit code each (EOBr is r).
           jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00"
                        + b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))]
    dc = MsbBits()
    for _ in range(blocks // 4096):
        dc.put(0, 4096)
    dc.put(0, blocks % 4096)
    out.append(jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + dc.finish())
    ac = MsbBits()
    left = blocks
    while left:
        run = min(left, 32767)
        r = run.bit_length() - 1
        ac.put(r, 4)
        ac.put(run - (1 << r), r)
        left -= run
    ac_scan = jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + ac.finish()
    out.append(ac_scan * scans)
    out.append(b"\xff\xd9")
    return b"".join(out)


# ---------------------------------------------------------------- the rows

def corpus_writers(folder):
    """The two ways the generators put a file into the folder, each made only
    when missing and through a ".part" file renamed once whole, so that a run
    cut short leaves no half-written picture behind: write(name, make) stores
    the bytes make() returns; write_to(name, fill) lets fill(path) write the
    file itself (for those too large to hold)."""
    os.makedirs(folder, exist_ok=True)

    def write_to(name, fill):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            fill(path + ".part")
            os.rename(path + ".part", path)
        print(name, flush=True)

    def write(name, make):
        def fill(part):
            with open(part, "wb") as f:
                f.write(make())

        write_to(name, fill)

    return write, write_to


def main():
    folder = sys.argv[1]
    write, write_to = corpus_writers(folder)

    write("png-ztxt-bomb.png", lambda: png_with_text_bomb(b"zTXt"))
    write("png-itxt-bomb.png", lambda: png_with_text_bomb(b"iTXt"))
    with open(os.path.join(folder, "png-ztxt-bomb.png"), "rb") as f:
        bomb = f.read()
    write("ico-8-entries-text-bomb.ico", lambda: ico_sharing(bomb, 64, 64, 8))
    write("ico-65535-shared-bitmaps.ico", lambda: ico_sharing(icon_bitmap(128), 128, 128, 65535))
    write("gif-16384-screen-1-frame.gif", lambda: gif(16384, 16384, [(1, 1)]))
    write("gif-16384-screen-4-frames.gif", lambda: gif(16384, 16384, [(1, 1, 4)], delay=10))
    write("gif-1000-screen-1073-frames.gif", lambda: gif(1000, 1000, [(1, 1, 1073)], delay=10))
    write("gif-2x2-five-65535-frames.gif", lambda: gif(2, 2, [(65535, 65535)] * 5, delay=10))
    write("gif-2x2-1000000-frames.gif", lambda: gif(2, 2, [(1, 1, 1000000)]))
    write("png-268435456x1-grey.png", lambda: png(268435456, 1))
    write("png-1x268435456-grey.png", lambda: png(1, 268435456))
    write("png-67108864x4-grey.png", lambda: png(67108864, 4))
    for name, width, height in (("bmp-268435456x1-1bit.bmp", 268435456, 1), ("bmp-33554432x8-1bit.bmp", 33554432, 8)):
        write_to(name, lambda part, width=width, height=height: write_one_bit_bmp(part, width, height))
    write("png-16384-rgba16.png", lambda: png(16384, 16384, 16, 6))
    write("webp-16383-lossless.webp", lambda: webp_still(16383, 16383))
    write("webp-16383-4-frames.webp", lambda: webp_animation(16383, 16383, 4))
    for frames in (25000, 50000, 100000, 200000):
        write(f"webp-2x2-{frames}-frames.webp", lambda frames=frames: webp_animation(2, 2, frames))
    write("jpeg-16384-1000-scans.jpg", lambda: progressive_jpeg_scan_bomb(16384, 1000))
    write("jpeg-16384-4000-scans.jpg", lambda: progressive_jpeg_scan_bomb(16384, 4000))
    write("png-268-megapixels.png", lambda: png(16384, 16384, 8, 2))


if __name__ == "__main__":
    main()
