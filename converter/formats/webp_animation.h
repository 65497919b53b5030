// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pictograve::convert {

// Memory the WebP encoders hold per pixel of the picture they encode, with
// a wide margin over what the lossless one was measured at on a flat
// picture (about 12): its hash chains alone take 8.
inline constexpr std::uint64_t kLosslessEncoderBytesPerPixel = 32;
inline constexpr std::uint64_t kLossyEncoderBytesPerPixel = 16;

// Chunks carried over unchanged: colour profile, Exif, XMP.
using WebpMetadata = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Animated WebP, already checked to be a whole, well-formed container.
// Frames are walked, drawn and written in one pass each, so the work grows
// with the number of frames and no more: each output frame is the part of
// the thumbnail its source frame changed, written without blending so it
// simply replaces what was there.
ShrinkResult shrink_webp_animation(Bytes data, Size source, Size target, const WebpMetadata& metadata, bool lossless,
                                   const Limits& limits);

// Whether every frame of the animation is lossless.
bool webp_animation_is_lossless(Bytes data);

}  // namespace pictograve::convert
