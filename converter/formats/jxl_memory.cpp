// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_memory.h"

#include <algorithm>

namespace pictograve::convert {

namespace {

// Peak bytes a pixel, measured with `/usr/bin/time -v` on 2000x1500 and
// 4000x3000 pictures of noise shrunk to 10% (decoding) and 99% (encoding),
// less the process's own 11 MB, rounded up; the decoded or shrunk frame we
// hold is included. Decoding for each source pixel: 8-bit RGB 6.2 (lossy) and
// 6.8 (lossless), 16-bit 20.7 and 24; alpha costs a lossy picture far more
// (8-bit RGBA 43, 16-bit 63.6) than a lossless one (9.1, 34). Encoding for
// each thumbnail pixel: RGB 53 lossy and 73 lossless at 8 bits, 54 and 81 at
// 16; RGBA 82 and 90 at 8 bits, 84 and 104 at 16 (lossless is given room for
// animations, which took 76 a frame pixel beside their frames and output).
constexpr std::uint64_t kDecoding8Bit = 7;
constexpr std::uint64_t kDecoding16Bit = 25;
constexpr std::uint64_t kDecodingAlphaLossy = 40;
constexpr std::uint64_t kDecodingAlphaLossless = 12;
constexpr std::uint64_t kEncodingLossy = 55;
constexpr std::uint64_t kEncodingLossless = 80;
constexpr std::uint64_t kEncodingAlpha = 30;
constexpr std::uint64_t kEncoding16Bit = 15;
// An animation's decoder also keeps the canvas its frames are drawn on and
// the frames they refer back to: 4 frames of 1000x1000 noise at 10% took 5
// (lossy), 4.5 (lossy with alpha) and 11 (lossless) bytes a pixel more than
// a still picture.
constexpr std::uint64_t kAnimationDecoding = 16;

}  // namespace

std::uint64_t jxl_conversion_memory(const JxlMemoryShape& shape)
{
    const std::uint64_t source_pixels = std::uint64_t(shape.source.width) * std::uint64_t(shape.source.height);
    const std::uint64_t target_pixels = std::uint64_t(shape.target.width) * std::uint64_t(shape.target.height);
    std::uint64_t decoding = shape.high_depth ? kDecoding16Bit : kDecoding8Bit;
    if (shape.alpha)
        decoding += shape.xyb ? kDecodingAlphaLossy : kDecodingAlphaLossless;
    if (shape.animated)
        decoding += kAnimationDecoding;
    std::uint64_t encoding = shape.lossless_output ? kEncodingLossless : kEncodingLossy;
    if (shape.alpha)
        encoding += kEncodingAlpha;
    if (shape.high_depth)
        encoding += kEncoding16Bit;
    return std::max(source_pixels * decoding, target_pixels * encoding);
}

}  // namespace pictograve::convert
