// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// PNG files assembled chunk by chunk, for the odd and hostile pictures the
// image library would not write: huge sides, bombs of compressed text,
// faulty colour profiles, damaged streams.
#include "picture_fixtures.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictograve::convert::testing {

// One chunk with its length and checksum; `type` is four letters.
ByteVector png_chunk(const std::string& type, const ByteVector& data);

ByteVector zlib_compress(const ByteVector& data);

// A zlib stream that inflates to `count` zero bytes.
ByteVector zlib_of_zeros(std::size_t count);

struct RawPngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 8;
    int colour_type = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
};

// Fills one row of samples (without the filter byte), big-endian as stored.
using RowMaker = std::function<void(std::uint32_t y, std::uint8_t* row)>;

// A non-interlaced PNG whose rows are made and compressed one at a time, so
// a picture with a huge side costs only its compressed size. `before` and
// `after` are whole chunks placed before and after the image data.
ByteVector assemble_png(const RawPngHeader& header, const RowMaker& make_row,
                        const std::vector<ByteVector>& before = {}, const std::vector<ByteVector>& after = {});

// The rows of a picture as 8-bit RGB, or RGBA when `with_alpha`.
RowMaker rows_of(const RgbaPicture& picture, bool with_alpha);

// An iCCP chunk carrying `profile`.
ByteVector iccp_chunk(const ByteVector& profile);

// Bytes of the chunk named `type` in a PNG (the first one), empty if none.
ByteVector chunk_data(const ByteVector& png, const std::string& type);

// A PNG decoded to 8-bit grey by libpng with no limit on its sides (the
// tests' usual reader keeps libpng's million a side).
struct DecodedGrey {
    int width = 0;
    int height = 0;
    ByteVector samples;
};
DecodedGrey decode_png_grey(const ByteVector& png);

}  // namespace pictograve::convert::testing
