// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "basics/picture_size.h"

#include "basics/conversion_error.h"

#include <algorithm>
#include <string>

namespace pictograve::convert {

int scaled_side(int side, int percent)
{
    // Rounds half up in 64 bits, so side times percent cannot overflow int: 333 at 50% gives
    // (16650 + 50) / 100 = 167.
    const std::int64_t rounded = (std::int64_t{side} * percent + 50) / 100;
    // A tiny side rounds to 0 (1 at 1% gives 51 / 100 = 0), so the result is raised to 1; with
    // percent at most 100 it is at most side and fits in int.
    return static_cast<int>(std::max<std::int64_t>(1, rounded));
}

Size scaled_size(Size source, ScalePercents percents)
{
    return {scaled_side(source.width, percents.width), scaled_side(source.height, percents.height)};
}

void check_frame_size(std::uint64_t width, std::uint64_t height, const Limits& limits)
{
    if (width == 0 || height == 0)
        throw ConversionError("picture has no pixels");
    if (width > limits.max_side || height > limits.max_side)
        throw ConversionError("picture too large: " + std::to_string(width) + "x" + std::to_string(height) +
                              " has a side longer than " + std::to_string(limits.max_side) + " pixels");
    // A side above max_pixels is refused on its own, since the other side is at least 1; with the
    // default max_side both sides here are at most 2^22, so the product stays within 2^44.
    if (width > limits.max_pixels || height > limits.max_pixels || width * height > limits.max_pixels)
        throw ConversionError("picture too large: " + std::to_string(width) + "x" + std::to_string(height) +
                              " is more than " + std::to_string(limits.max_pixels) + " pixels");
}

void check_memory_need(std::uint64_t bytes, const Limits& limits)
{
    if (bytes <= memory_left(limits))
        return;
    // The message names the whole need, rounded up to whole MB: 900 MB held plus a need of 200 MB
    // and one byte reports 1101.
    bytes += limits.memory_held;
    constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
    throw ConversionError("picture too large: converting it needs " +
                          std::to_string((bytes + mebibyte - 1) / mebibyte) + " MB, more than the " +
                          std::to_string(limits.max_memory_bytes / mebibyte) + " MB this converter allows");
}

std::uint64_t memory_left(const Limits& limits)
{
    return limits.max_memory_bytes > limits.memory_held ? limits.max_memory_bytes - limits.memory_held : 0;
}

void check_frame_count(std::uint64_t frames, const Limits& limits)
{
    if (frames > limits.max_frames)
        throw ConversionError("picture too large: more than " + std::to_string(limits.max_frames) + " frames");
}

}  // namespace pictograve::convert
