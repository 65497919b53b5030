// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace pictograve::convert {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Width and height percents, each a whole number from 1 to 100.
struct ScalePercents {
    int width = 100;
    int height = 100;
};

// Pictures are refused before decoding when one frame has more pixels than
// this (16384 x 16384), or an animation more than max_total_pixels in all.
inline constexpr std::uint64_t kDefaultMaxPixels = 268'435'456;
inline constexpr std::uint64_t kDefaultMaxTotalPixels = 4 * kDefaultMaxPixels;

// Whatever its headers say, no picture makes a conversion hold more memory
// than this; what cannot be done within it is refused before the allocation.
inline constexpr std::uint64_t kDefaultMaxMemoryBytes = std::uint64_t{1} << 30;

// No side may be longer than this (4,194,304): far beyond any camera, scanner
// or panorama strip, and short enough that the resampler's weight tables for
// one side stay small even at 1%.
inline constexpr std::uint64_t kDefaultMaxSide = std::uint64_t{1} << 22;

// No animation may have more frames than this (262,144): an hour of a 60 fps
// screen recording is 216,000 frames; more comes only from a crafted file.
inline constexpr std::uint64_t kDefaultMaxFrames = std::uint64_t{1} << 18;

struct Limits {
    std::uint64_t max_pixels = kDefaultMaxPixels;
    std::uint64_t max_total_pixels = kDefaultMaxTotalPixels;
    std::uint64_t max_memory_bytes = kDefaultMaxMemoryBytes;
    // What the conversion already holds (the file's bytes, finished
    // pictures): it counts against the ceiling with every further need.
    std::uint64_t memory_held = 0;
    std::uint64_t max_side = kDefaultMaxSide;
    std::uint64_t max_frames = kDefaultMaxFrames;
};

// One side scaled by a percentage, rounded to the nearest pixel, at least 1.
int scaled_side(int side, int percent);
Size scaled_size(Size source, ScalePercents percents);

// Throws ConversionError when a frame of this size may not be decoded.
void check_frame_size(std::uint64_t width, std::uint64_t height, const Limits& limits);

// Throws ConversionError ("... needs N MB, more than the M MB this converter
// allows") when a step would need more than the memory ceiling, counting what
// is held already.
void check_memory_need(std::uint64_t bytes, const Limits& limits);

// What the ceiling leaves beside what is held.
std::uint64_t memory_left(const Limits& limits);

// Throws ConversionError when an animation has more frames than allowed.
void check_frame_count(std::uint64_t frames, const Limits& limits);

}  // namespace pictograve::convert
