#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes the PNG and ICO inputs of the hostile-input table (and a few wild
but good pictures) into a folder, with the percent each is shrunk at:
    png_ico_inputs.py DIR  ->  DIR/<name> files and DIR/percents.txt
Run each under /usr/bin/time -v with png_ico_rows.sh."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def ihdr(width, height, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def zero_rows(row_bytes, rows):
    """Zlib stream of `rows` rows of zeros, each behind filter byte 0."""
    squeeze = zlib.compressobj(9)
    out = []
    block_rows = max(1, (1 << 24) // (row_bytes + 1))
    block = bytes((row_bytes + 1) * block_rows)
    done = 0
    while done < rows:
        n = min(block_rows, rows - done)
        out.append(squeeze.compress(block[: (row_bytes + 1) * n]))
        done += n
    out.append(squeeze.flush())
    return b"".join(out)


def row_bytes(width, depth, colour):
    return (width * CHANNELS[colour] * depth + 7) // 8


def zero_png(width, height, depth, colour, extra=b""):
    data = zero_rows(row_bytes(width, depth, colour), height)
    return SIGNATURE + ihdr(width, height, depth, colour) + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def interlaced_zero_png(width, height, depth, colour):
    squeeze = zlib.compressobj(9)
    parts = []
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        w = (width - x0 + dx - 1) // dx
        h = (height - y0 + dy - 1) // dy
        if w == 0 or h == 0:
            continue
        line = bytes(1 + row_bytes(w, depth, colour))
        block = line * max(1, (1 << 24) // len(line))
        per = len(block) // len(line)
        for first in range(0, h, per):
            parts.append(squeeze.compress(block[: len(line) * min(per, h - first)]))
    parts.append(squeeze.flush())
    return SIGNATURE + ihdr(width, height, depth, colour, 1) + chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b"")


def text_bomb_png(kind, count, each):
    zeros = zlib.compress(bytes(each), 9)
    header = b"Comment\0\0" if kind == b"zTXt" else b"Comment\0\1\0\0\0"
    bombs = chunk(kind, header + zeros) * count
    return zero_png(64, 48, 8, 2, bombs)


def ico(entries, pictures):
    """entries: list of (width, height, picture index)."""
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    offsets = []
    for p in pictures:
        offsets.append(offset)
        offset += len(p)
    for w, h, i in entries:
        directory += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(pictures[i]), offsets[i])
    return directory + b"".join(pictures)


def icon_bitmap(side):
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytes([40, 80, 160, 255]) * (side * side)
    mask = bytes(((side + 31) // 32 * 4) * side)
    return header + pixels + mask


def odd_profile():
    """A small RGB profile whose rendering intent is outside the four defined;
    a private tag of varied bytes keeps it from compressing to less than
    libpng accepts."""
    size = 128 + 4 + 2 * 12 + 20 + 256
    p = bytearray(size)
    struct.pack_into(">I", p, 0, size)
    struct.pack_into(">I", p, 8, 0x02100000)
    p[12:16], p[16:20], p[20:24], p[36:40] = b"mntr", b"RGB ", b"XYZ ", b"acsp"
    struct.pack_into(">I", p, 64, 7)
    struct.pack_into(">III", p, 68, 0xF6D6, 0x10000, 0xD32D)
    struct.pack_into(">I", p, 128, 2)
    p[132:136] = b"wtpt"
    struct.pack_into(">II", p, 136, 156, 20)
    p[144:148] = b"pgvn"
    struct.pack_into(">II", p, 148, 176, 256)
    p[156:160] = b"XYZ "
    struct.pack_into(">III", p, 164, 0xF6D6, 0x10000, 0xD32D)
    p[176:432] = bytes((i * 167 + 13) % 251 for i in range(256))
    return bytes(p)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = []

    def put(name, data, percent):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        rows.append(f"{name} {percent}")

    ztxt = text_bomb_png(b"zTXt", 1000, 7_600_000)
    put("ztxt_bomb.png", ztxt, 50)
    put("itxt_bomb.png", text_bomb_png(b"iTXt", 1000, 7_600_000), 50)
    put("ico_8_entries_one_bomb.ico", ico([(64, 48, 0)] * 8, [ztxt]), 50)
    put("ico_65535_entries_one_bitmap.ico", ico([(128, 128, 0)] * 65535, [icon_bitmap(128)]), 70)
    put("grey_268435456x1.png", zero_png(268435456, 1, 8, 0), 1)
    put("grey_1x268435456.png", zero_png(1, 268435456, 8, 0), 1)
    put("grey_67108864x4.png", zero_png(67108864, 4, 8, 0), 1)
    put("grey_4194304x64.png", zero_png(4194304, 64, 8, 0), 1)
    put("rgba16_16384x16384.png", zero_png(16384, 16384, 16, 6), 99)
    put("rgba8_16384x16384.png", zero_png(16384, 16384, 8, 6), 40)
    put("rgba8_16384x16384_interlaced.png", interlaced_zero_png(16384, 16384, 8, 6), 40)
    put("grey_2600000x10.png", zero_png(2_600_000, 10, 8, 0), 3)
    put("rgb_odd_profile.png", zero_png(640, 480, 8, 2, chunk(b"iCCP", b"ICC\0\0" + zlib.compress(odd_profile()))), 50)
    with open(os.path.join(out, "percents.txt"), "w") as f:
        f.write("\n".join(rows) + "\n")


main()
