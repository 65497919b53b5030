// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// BMP of 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or (8 and 4 bits)
// run-length coded. 32-bit pictures stay 32-bit (with their alpha when they
// have one); the rest are written as 24-bit, since resampling makes colours a
// small palette cannot hold.
ShrinkResult shrink_bmp(Bytes data, ScalePercents percents, const Limits& limits);

// The bitmap kind of icon picture: an info header, the colour rows (the
// header counts the height twice), then a 1-bit mask whose set bits are
// transparent. The mask gives the alpha unless the colours carry their own.
struct IconBitmap {
    Size size;
    std::vector<std::uint8_t> rgba;  // decoded whole: icons are small
    bool transparent = false;        // some pixel has alpha below 255
};

// Checks the header and that every row and the mask are there; reads no pixel.
Size icon_bitmap_size(Bytes dib, const Limits& limits);
IconBitmap decode_icon_bitmap(Bytes dib, const Limits& limits);
// Writes an icon bitmap of 32 bits with alpha, and the matching mask.
std::vector<std::uint8_t> encode_icon_bitmap(const std::uint8_t* rgba, Size size);

}  // namespace pictograve::convert
