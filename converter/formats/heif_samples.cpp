// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_samples.h"

#include <algorithm>
#include <vector>

namespace pictograve::convert {

void resample_heif_rows(const HeifRowSource& source, Size source_size, const HeifSampleLayout& layout, Size target_size,
                        std::uint8_t* target, int target_stride)
{
    const int channels = layout.channels;
    const std::size_t source_samples = static_cast<std::size_t>(source_size.width) * channels;
    const std::size_t target_samples = static_cast<std::size_t>(target_size.width) * channels;
    if (layout.bits <= 8) {
        // Counts output rows as the resizer hands them over, so each row lands `target_stride`
        // bytes after the previous one.
        int row = 0;
        Resizer<std::uint8_t> resizer(source_size.width, source_size.height, target_size.width, target_size.height,
                                      channels, layout.last_is_alpha, layout.filter, [&](const std::uint8_t* samples) {
                                          std::copy_n(samples, target_samples, target + row++ * target_stride);
                                      });
        std::vector<std::uint8_t> samples(source_samples);
        // One reused buffer is filled and pushed for each source row, top to bottom.
        for (int y = 0; y < source_size.height; ++y) {
            source(y, samples.data());
            resizer.push_row(samples.data());
        }
        return;
    }
    // Samples of 10 or 12 bits are resampled as 16-bit ones, which also
    // clips the filter's overshoot at the top of their range.
    const int shift = 16 - layout.bits;
    const int top = (1 << layout.bits) - 1;
    int row = 0;
    Resizer<std::uint16_t> resizer(
        source_size.width, source_size.height, target_size.width, target_size.height, channels, layout.last_is_alpha,
        layout.filter, [&](const std::uint16_t* samples) {
            auto* out = reinterpret_cast<std::uint16_t*>(target + row++ * target_stride);
            for (std::size_t i = 0; i < target_samples; ++i)
                out[i] = static_cast<std::uint16_t>(std::min(top, (samples[i] + (1 << shift >> 1)) >> shift));
        });
    std::vector<std::uint16_t> samples(source_samples);
    for (int y = 0; y < source_size.height; ++y) {
        // libheif's two native-order bytes per sample land directly in the 16-bit buffer.
        source(y, reinterpret_cast<std::uint8_t*>(samples.data()));
        for (std::uint16_t& sample : samples)
            sample = static_cast<std::uint16_t>(std::min<int>(sample, top) << shift);
        resizer.push_row(samples.data());
    }
}

}  // namespace pictograve::convert
