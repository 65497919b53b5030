// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_memory.h"

namespace pictograve::convert {

namespace {

// Peak bytes a pixel, measured with `/usr/bin/time -v` on 2000x1500 and
// 4000x3000 pictures of noise shrunk to 10% and 99%, rounded up: decoding
// (the decoder's planes, libheif's copy and the interleaved picture the
// resizer reads) for each source pixel, encoding (the shrunk picture and the
// encoder's own buffers) for each thumbnail pixel. 8-bit HEVC decoding took
// 10.4, 10-bit 23.7 (so 2 x 13); AV1 7.5; x265 took 7.3-10.4, aom 12.9-14.8.
// The process's own start (libraries, about 30 MB) is not counted, as for
// every other format.
constexpr std::uint64_t kHevcDecodingBytes = 13;
constexpr std::uint64_t kAv1DecodingBytes = 9;
constexpr std::uint64_t kHevcEncodingBytes = 12;
constexpr std::uint64_t kAv1EncodingBytes = 16;

}  // namespace

std::uint64_t heif_conversion_memory(Size source, Size target, int bits, bool alpha, HeifKind kind)
{
    const std::uint64_t source_pixels = std::uint64_t(source.width) * std::uint64_t(source.height);
    const std::uint64_t target_pixels = std::uint64_t(target.width) * std::uint64_t(target.height);
    const std::uint64_t sample_bytes = bits > 8 ? 2 : 1;
    const bool hevc = kind == HeifKind::Heic;
    // The alpha plane is a second picture of its own, coded apart.
    std::uint64_t decoding = source_pixels * sample_bytes * (hevc ? kHevcDecodingBytes : kAv1DecodingBytes);
    std::uint64_t encoding = target_pixels * sample_bytes * (hevc ? kHevcEncodingBytes : kAv1EncodingBytes);
    if (alpha) {
        decoding += decoding / 2;
        encoding *= 2;
    }
    return decoding + encoding;
}

}  // namespace pictograve::convert
