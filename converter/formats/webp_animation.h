// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pictograve::convert {

// Memory the WebP encoders hold per pixel of the picture they encode, with
// the encoded output, beside the pixels handed to them. Measured on noise,
// where they hold the most (a flat picture takes about 12): peak memory of
// 1000x1000 and 2000x2000 noise shrunk to 99% grows by 41 bytes for each
// thumbnail pixel losslessly (3 of them the RGB pixels) and by 36 lossy with
// alpha (4 of them RGBA); a few bytes of margin on top.
inline constexpr std::uint64_t kLosslessEncoderBytesPerPixel = 40;
inline constexpr std::uint64_t kLossyEncoderBytesPerPixel = 34;

// Chunks carried over unchanged: colour profile, Exif, XMP.
using WebpMetadata = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Animated WebP, already checked to be a whole, well-formed container.
// Frames are walked, drawn and written in one pass each, so the work grows
// with the number of frames and no more: each output frame is the part of
// the thumbnail its source frame changed, written without blending so it
// simply replaces what was there.
ShrinkResult shrink_webp_animation(Bytes data, Size source, Size target, const WebpMetadata& metadata, bool lossless,
                                   const Limits& limits, OutputSink& output);

// Whether every frame of the animation is lossless.
bool webp_animation_is_lossless(Bytes data);

}  // namespace pictograve::convert
