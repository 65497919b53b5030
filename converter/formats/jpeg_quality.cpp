// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/jpeg_quality.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pictograve::convert {

namespace {

constexpr std::uint16_t kStandardLuminance[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

}  // namespace

void scaled_luminance_table(int quality, std::uint16_t* table)
{
    // Clamping keeps the divisor below away from zero, so a quality of 0 or 250 is treated as 1 or
    // 100.
    quality = std::clamp(quality, 1, 100);
    // Below 50 the scale is 5000/quality, and from 50 up it is 200 - 2·quality. Quality 25 gives
    // 200, which doubles each divisor; 50 gives 100, which keeps the table; 100 gives 0, so every
    // entry clamps up to 1.
    const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<std::uint16_t>(std::clamp((kStandardLuminance[i] * scale + 50) / 100, 1L, 255L));
}

int estimate_jpeg_quality(const std::uint16_t* table)
{
    int best_quality = 1;
    long best_distance = std::numeric_limits<long>::max();
    std::uint16_t candidate[64];
    // Every quality from 1 to 100 is tried. The distance is the sum of absolute differences over
    // all 64 entries.
    for (int quality = 1; quality <= 100; ++quality) {
        scaled_luminance_table(quality, candidate);
        long distance = 0;
        for (int i = 0; i < 64; ++i)
            distance += std::labs(long{candidate[i]} - long{table[i]});
        if (distance < best_distance) {
            best_distance = distance;
            best_quality = quality;
        }
    }
    return best_quality;
}

}  // namespace pictograve::convert
