// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_jbig.h"

#include "basics/conversion_error.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

extern "C" {
#include <jbig.h>
}

namespace pictograve::convert {

namespace {

// The header that opens every JBIG stream: DL, D, P, a reserved byte, then
// width, height and stripe height as big-endian 32-bit numbers, then MX, MY,
// order and options.
constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kPlanesAt = 2;
constexpr std::size_t kWidthAt = 4;
constexpr std::size_t kHeightAt = 8;

std::uint32_t big_endian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

[[noreturn]] void refuse(const std::string& what)
{
    throw ConversionError("damaged TIFF data (JBIG strip " + what + ")");
}

}  // namespace

void check_jbig_strip_header(TIFF* tiff, const TiffPageLayout& layout, std::uint32_t strip, TiffFailure& failure)
{
    const std::uint64_t stored = TIFFGetStrileByteCount(tiff, strip);
    if (stored < kHeaderBytes)
        refuse("too short for its header");
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(stored));
    if (TIFFReadRawStrip(tiff, strip, stream.data(), static_cast<tmsize_t>(stream.size())) !=
        static_cast<tmsize_t>(stream.size()))
        throw_tiff_failure(failure, "unreadable strip");
    // libtiff hands the decoder the stream reversed bit by bit when the
    // fill order is the usual one; read the header as the decoder will.
    std::uint16_t fill_order = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill_order);
    if (fill_order == FILLORDER_MSB2LSB)
        TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    // A height left open in the header is given later in the stream;
    // libtiff sets it before decoding, so do so too.
    jbg_newlen(stream.data(), stream.size());
    if (stream[kPlanesAt] != 1)
        refuse("holds more than one plane");
    if (big_endian32(stream, kWidthAt) != layout.width)
        refuse("width differs from the page's");
    const std::uint32_t strip_rows = std::min(layout.rows_per_strip, layout.height);
    if (big_endian32(stream, kHeightAt) > strip_rows)
        refuse("holds more rows than the strip");
}

}  // namespace pictograve::convert
