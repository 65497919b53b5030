// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstdint>
#include <vector>

namespace pictograve::convert {

// A large output is written to `output` row by row as it is made (the result
// says so); a smaller one comes back in the result.
ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output);
// The same with the new file's bytes always in the result.
ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits);

// A whole PNG held in memory, decoded to 8-bit RGBA rows (any colour type;
// 16-bit samples are scaled down). Its size must already be within limits.
std::vector<std::uint8_t> decode_png_rgba(Bytes png, const Limits& limits);

// The same for a PNG held in pieces read one after another (headers made
// around a file's own chunk data, so nothing is copied). With
// `image_data_checked` the checksums of the image data chunks are not
// verified: the caller checked the chunks they came from.
std::vector<std::uint8_t> decode_png_rgba_pieces(std::vector<Bytes> pieces, bool image_data_checked,
                                                 const Limits& limits);

// 8-bit RGBA rows encoded as an RGBA PNG with no chunk besides the pixels,
// compressed as still pictures are.
std::vector<std::uint8_t> encode_png_rgba(const std::uint8_t* rgba, int width, int height, const Limits& limits);

}  // namespace pictograve::convert
