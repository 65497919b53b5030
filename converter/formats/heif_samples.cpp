// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_samples.h"

#include <algorithm>
#include <vector>

namespace pictograve::convert {

void resample_heif_samples(const HeifSampleBlock& source, const HeifSampleLayout& layout, std::uint8_t* target,
                           int target_stride, Size target_size)
{
    const int channels = layout.channels;
    const std::size_t row_samples = static_cast<std::size_t>(target_size.width) * channels;
    const auto source_row = [&](int y) {
        return source.rows + static_cast<std::size_t>(source.top + y) * source.stride;
    };
    const std::size_t first_sample = static_cast<std::size_t>(source.left) * channels;
    if (layout.bits <= 8) {
        int row = 0;
        Resizer<std::uint8_t> resizer(source.size.width, source.size.height, target_size.width, target_size.height,
                                      channels, layout.last_is_alpha, layout.filter, [&](const std::uint8_t* samples) {
                                          std::copy_n(samples, row_samples, target + row++ * target_stride);
                                      });
        for (int y = 0; y < source.size.height; ++y)
            resizer.push_row(source_row(y) + first_sample);
        return;
    }
    // Samples of 10 or 12 bits are resampled as 16-bit ones, which also
    // clips the filter's overshoot at the top of their range.
    const int shift = 16 - layout.bits;
    const int top = (1 << layout.bits) - 1;
    int row = 0;
    Resizer<std::uint16_t> resizer(
        source.size.width, source.size.height, target_size.width, target_size.height, channels, layout.last_is_alpha,
        layout.filter, [&](const std::uint16_t* samples) {
            auto* out = reinterpret_cast<std::uint16_t*>(target + row++ * target_stride);
            for (std::size_t i = 0; i < row_samples; ++i)
                out[i] = static_cast<std::uint16_t>(std::min(top, (samples[i] + (1 << shift >> 1)) >> shift));
        });
    std::vector<std::uint16_t> widened(static_cast<std::size_t>(source.size.width) * channels);
    for (int y = 0; y < source.size.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(source_row(y)) + first_sample;
        for (std::size_t i = 0; i < widened.size(); ++i)
            widened[i] = static_cast<std::uint16_t>(std::min<int>(in[i], top) << shift);
        resizer.push_row(widened.data());
    }
}

}  // namespace pictograve::convert
