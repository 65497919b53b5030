// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/conversion_error.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstdint>
#include <vector>

namespace pictograve::convert {

enum class ApngDispose : std::uint8_t { None = 0, Background = 1, Previous = 2 };
enum class ApngBlend : std::uint8_t { Source = 0, Over = 1 };

struct ApngFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint16_t delay_numerator = 0;
    std::uint16_t delay_denominator = 0;
    ApngDispose dispose = ApngDispose::None;
    ApngBlend blend = ApngBlend::Source;
    std::vector<Bytes> data;  // image stream pieces: IDAT payloads, or fdAT payloads past their sequence number
};

// The layout of an animated PNG, checked for consistency; the spans point
// into the file's bytes.
struct ApngStructure {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes header;  // IHDR payload
    Bytes palette;
    Bytes transparency;
    std::uint32_t plays = 0;  // 0: forever
    // The pixels of IDAT when they are not the first frame: the picture
    // shown where animation is not understood.
    std::vector<Bytes> default_image;
    std::vector<ApngFrame> frames;
    // Whole chunks (length to checksum) that still thumbnails carry too.
    std::vector<Bytes> carried_chunks;
};

// Whether the file holds an animation control chunk, wherever it stands (one
// after the pixels makes a damaged animation).
bool is_animated_png(Bytes data);

// The animation's own chunks (acTL, fcTL, fdAT) do not agree with each other
// or with the picture; its still picture, the image data, may be whole.
class DamagedAnimation : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// Throws DamagedAnimation when the animation's chunks do not agree,
// ConversionError "damaged PNG data (...)" when the picture itself is damaged,
// "truncated PNG data" when it stops early.
ApngStructure read_apng_structure(Bytes data, const Limits& limits);

std::uint32_t read_be32(const std::uint8_t* p);
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value);
// Appends one chunk with its length and checksum.
void put_png_chunk(std::vector<std::uint8_t>& out, const char* type, Bytes payload);

}  // namespace pictograve::convert
