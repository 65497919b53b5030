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

struct Limits {
    std::uint64_t max_pixels = kDefaultMaxPixels;
    std::uint64_t max_total_pixels = kDefaultMaxTotalPixels;
};

// One side scaled by a percentage, rounded to the nearest pixel, at least 1.
int scaled_side(int side, int percent);
Size scaled_size(Size source, ScalePercents percents);

// Throws ConversionError when a frame of this size may not be decoded.
void check_frame_size(std::uint64_t width, std::uint64_t height, const Limits& limits);

}  // namespace pictograve::convert
