#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes camera-sized multi-picture JPEGs from noise pictures encoded by
ImageMagick's `convert`: a stereo pair of two 4000x3000 views, and an HDR photo
of 4000x3000 with a 2000x1500 grey gain map, its container directory in XMP
and its gain-map segments. Noise, not flat colour, so the encoder works hard.

usage: make_multi_picture.py FOLDER
"""
import os
import struct
import subprocess
import sys

XMP = b"http://ns.adobe.com/xap/1.0/\0"
ISO = b"urn:iso:std:iso:ts:21496:-1\0"


def noise_jpeg(path, width, height, grey=False):
    args = ["convert", "-size", f"{width}x{height}", "xc:", "+noise", "Random"]
    if grey:
        args += ["-colorspace", "Gray"]
    subprocess.run(args + ["-quality", "90", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def after_start(jpeg, *segments):
    return jpeg[:2] + b"".join(segments) + jpeg[2:]


def ifd_entry(tag, kind, count, value):
    if kind == 7 and count <= 4:
        return struct.pack(">HHI", tag, kind, count) + value.ljust(4, b"\0")
    return struct.pack(">HHII", tag, kind, count, value)


def index_segment(attributes, sizes, offsets):
    count = len(attributes)
    entries_at = 8 + 2 + 3 * 12 + 4
    block = b"MM\0\x2a" + struct.pack(">I", 8) + struct.pack(">H", 3)
    block += ifd_entry(0xB000, 7, 4, b"0100") + ifd_entry(0xB001, 4, 1, count)
    block += ifd_entry(0xB002, 7, 16 * count, entries_at) + struct.pack(">I", 0)
    for attribute, size, offset in zip(attributes, sizes, offsets):
        block += struct.pack(">IIIHH", attribute, size, offset, 0, 0)
    return segment(0xE2, b"MPF\0" + block)


def multi_picture(pictures, attributes):
    """The first picture with the index right after its start of image."""
    blank = index_segment(attributes, [0] * len(pictures), [0] * len(pictures))
    block_start = 2 + 4 + 4
    sizes = [len(pictures[0]) + len(blank)] + [len(p) for p in pictures[1:]]
    offsets, at = [0], sizes[0]
    for size in sizes[1:]:
        offsets.append(at - block_start)
        at += size
    first = after_start(pictures[0], index_segment(attributes, sizes, offsets))
    return first + b"".join(pictures[1:])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    work = os.path.join(folder, "work.jpg")
    left = noise_jpeg(work, 4000, 3000)
    right = noise_jpeg(work, 4000, 3000)
    with open(os.path.join(folder, "stereo-4000x3000x2.mpo"), "wb") as f:
        f.write(multi_picture([left, right], [0x20030000, 0x00020002]))

    gain_map = after_start(
        noise_jpeg(work, 2000, 1500, grey=True),
        segment(0xE1, XMP + b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
                b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                b'xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/" hdrgm:Version="1.0" '
                b'hdrgm:GainMapMax="2.5" hdrgm:HDRCapacityMax="2.5"/></rdf:RDF></x:xmpmeta>'),
        segment(0xE2, ISO + bytes(24)))
    directory = ('<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
                 'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                 'xmlns:Container="http://ns.google.com/photos/1.0/container/" '
                 'xmlns:Item="http://ns.google.com/photos/1.0/container/item/" '
                 'xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/" hdrgm:Version="1.0">'
                 '<Container:Directory><rdf:Seq><rdf:li rdf:parseType="Resource"><Container:Item '
                 'Item:Semantic="Primary" Item:Mime="image/jpeg"/></rdf:li><rdf:li rdf:parseType="Resource">'
                 '<Container:Item Item:Semantic="GainMap" Item:Mime="image/jpeg" Item:Length="%d"/></rdf:li>'
                 '</rdf:Seq></Container:Directory></rdf:Description></rdf:RDF></x:xmpmeta>' % len(gain_map))
    primary = after_start(noise_jpeg(work, 4000, 3000), segment(0xE1, XMP + directory.encode()),
                          segment(0xE2, ISO + bytes(4)))
    with open(os.path.join(folder, "ultra-hdr-4000x3000.jpg"), "wb") as f:
        f.write(multi_picture([primary, gain_map], [0x20030000, 0]))
    with open(os.path.join(folder, "single-4000x3000.jpg"), "wb") as f:
        f.write(left)
    os.remove(work)


if __name__ == "__main__":
    main()
