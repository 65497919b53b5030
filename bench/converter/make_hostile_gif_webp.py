#!/usr/bin/env python3
"""Writes the hostile GIF and WebP pictures of the converter's memory and time
benchmark into a folder: tiny files whose headers promise huge or many frames.

usage: make_hostile_gif_webp.py FOLDER
"""
import os
import struct
import sys


class BitWriter:
    """Least significant bit first, as both GIF's LZW and WebP's VP8L pack."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        self.value |= value << self.count
        self.count += bits
        while self.count >= 8:
            self.out.append(self.value & 0xFF)
            self.value >>= 8
            self.count -= 8

    def finish(self):
        if self.count:
            self.out.append(self.value & 0xFF)
        return bytes(self.out)


# GIF: a four-colour table, so the LZW codes start at three bits.
CLEAR, END, FIRST_FREE = 4, 5, 6
CODES_PER_RUN = 4000  # stay well inside the 4096-entry table, then clear


def uniform_lzw(pixels, colour):
    """LZW data of `pixels` pixels of one colour: after each clear the codes
    stand for runs of 1, 2, 3, ... pixels, each defining the next."""
    bits = BitWriter()
    width = 3
    while pixels > 0:
        bits.put(CLEAR, width)
        width, limit = 3, 8
        k = 0
        while pixels > 0 and k < CODES_PER_RUN:
            k += 1
            run = min(k, pixels)
            code = colour if run == 1 else FIRST_FREE + run - 2
            bits.put(code, width)
            pixels -= run
            if FIRST_FREE + k > limit and width < 12:
                width += 1
                limit <<= 1
    bits.put(END, width)
    return bits.finish()


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\0")


def gif(screen, frames, with_data=True):
    """frames: (left, top, width, height, colour) each."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", screen[0], screen[1], 0xF1, 0, 0)
    out += bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    cache = {}
    for left, top, width, height, colour in frames:
        out += b"\x21\xF9\x04\x00\x05\x00\x00\x00"  # delay 5, no transparency
        out += struct.pack("<BHHHHB", 0x2C, left, top, width, height, 0)
        key = (width * height, colour)
        if key not in cache:
            cache[key] = sub_blocks(uniform_lzw(width * height, colour) if with_data else b"")
        out += b"\x02" + cache[key]
    return bytes(out + b";")


def vp8l_uniform(width, height):
    """A lossless bitstream of one colour: every prefix code has a single
    symbol, so the pixels themselves take no bits at all."""
    bits = BitWriter()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(0, 1)  # no alpha
    bits.put(0, 3)  # version
    bits.put(0, 1)  # no transform
    bits.put(0, 1)  # no colour cache
    bits.put(0, 1)  # one set of prefix codes
    for symbol in (200, 40, 90, 255, 0):  # green, red, blue, alpha, distance
        bits.put(1, 1)  # simple code
        bits.put(0, 1)  # one symbol
        bits.put(1, 1)  # of eight bits
        bits.put(symbol, 8)
    return bits.finish()


def chunk(tag, payload):
    return tag + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")


def riff(chunks):
    body = b"WEBP" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def u24(value):
    return struct.pack("<I", value)[:3]


def webp_animation(width, height, frames):
    frame = chunk(b"VP8L", vp8l_uniform(width, height))
    vp8x = chunk(b"VP8X", bytes([0x02, 0, 0, 0]) + u24(width - 1) + u24(height - 1))
    anim = chunk(b"ANIM", bytes([0, 0, 0, 0]) + struct.pack("<H", 0))
    anmf = chunk(b"ANMF", u24(0) + u24(0) + u24(width - 1) + u24(height - 1) + u24(40) + bytes([0]) + frame)
    return riff([vp8x, anim] + [anmf] * frames)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "gif-16384-one-1x1.gif": lambda: gif((16384, 16384), [(0, 0, 1, 1, 1)]),
        "gif-16384-four-1x1.gif": lambda: gif((16384, 16384), [(i * 5, i * 7, 1, 1, 1 + i % 3) for i in range(4)]),
        "gif-1000-1073-tiny.gif": lambda: gif((1000, 1000), [((i * 37) % 990, (i * 91) % 990, 4, 4, 1 + i % 3)
                                                              for i in range(1073)]),
        "gif-2x2-five-65535.gif": lambda: gif((2, 2), [(0, 0, 65535, 65535, 1 + i % 3) for i in range(5)]),
        "gif-2x2-1000000-frames.gif": lambda: gif((2, 2), [(0, 0, 2, 2, 1 + i % 3) for i in range(1_000_000)]),
        "webp-16383-lossless.webp": lambda: riff([chunk(b"VP8L", vp8l_uniform(16383, 16383))]),
        "webp-16383-four-frames.webp": lambda: webp_animation(16383, 16383, 4),
    }
    for frames in (25_000, 50_000, 100_000, 200_000):
        pictures[f"webp-2x2-{frames}-frames.webp"] = lambda n=frames: webp_animation(2, 2, n)
    for name, make in pictures.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            with open(path, "wb") as out:
                out.write(make())


if __name__ == "__main__":
    main()
