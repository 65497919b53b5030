// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_samples.h"

#include <algorithm>
#include <vector>

namespace pictograve::convert {

namespace {

// Sums resized rows into blocks and writes each finished row of averages.
template <typename Sample>
class BlockAverager {
public:
    // `store(i, value)` writes the average of sample i of the current row.
    BlockAverager(Size resized, Size block, int channels)
        : resized_(resized),
          block_(block),
          channels_(channels),
          width_((resized.width + block.width - 1) / block.width),
          sums_(static_cast<std::size_t>(width_) * channels, 0)
    {
    }

    template <typename Store>
    void add_row(const Sample* row, Store store)
    {
        for (int x = 0; x < resized_.width; ++x)
            for (int c = 0; c < channels_; ++c)
                sums_[static_cast<std::size_t>(x / block_.width) * channels_ + c] += row[x * channels_ + c];
        ++row_;
        if (row_ % block_.height != 0 && row_ != resized_.height)
            return;
        const int rows = row_ % block_.height == 0 ? block_.height : row_ % block_.height;
        for (int x = 0; x < width_; ++x) {
            const int columns = std::min(block_.width, resized_.width - x * block_.width);
            const std::uint64_t count = static_cast<std::uint64_t>(rows) * columns;
            for (int c = 0; c < channels_; ++c) {
                std::uint64_t& sum = sums_[static_cast<std::size_t>(x) * channels_ + c];
                store(static_cast<std::size_t>(x) * channels_ + c, static_cast<Sample>((sum + count / 2) / count));
                sum = 0;
            }
        }
        ++target_row_;
    }

    int target_row() const { return target_row_; }

private:
    Size resized_;
    Size block_;
    int channels_;
    int width_;
    std::vector<std::uint64_t> sums_;
    int row_ = 0;
    int target_row_ = 0;
};

}  // namespace

void resample_heif_samples(const HeifSampleBlock& source, const HeifSampleLayout& layout, Size resized, Size block,
                           std::uint8_t* target, int target_stride)
{
    const int channels = layout.channels;
    const auto source_row = [&](int y) {
        return source.rows + static_cast<std::size_t>(source.top + y) * source.stride;
    };
    const std::size_t first_sample = static_cast<std::size_t>(source.left) * channels;
    if (layout.bits <= 8) {
        BlockAverager<std::uint8_t> averager(resized, block, channels);
        Resizer<std::uint8_t> resizer(source.size.width, source.size.height, resized.width, resized.height, channels,
                                      layout.last_is_alpha, layout.filter, [&](const std::uint8_t* samples) {
                                          std::uint8_t* out = target + averager.target_row() * target_stride;
                                          averager.add_row(samples, [&](std::size_t i, std::uint8_t v) { out[i] = v; });
                                      });
        for (int y = 0; y < source.size.height; ++y)
            resizer.push_row(source_row(y) + first_sample);
        return;
    }
    // Samples of 10 or 12 bits are resampled as 16-bit ones, which also
    // clips the filter's overshoot at the top of their range.
    const int shift = 16 - layout.bits;
    const int top = (1 << layout.bits) - 1;
    BlockAverager<std::uint16_t> averager(resized, block, channels);
    Resizer<std::uint16_t> resizer(
        source.size.width, source.size.height, resized.width, resized.height, channels, layout.last_is_alpha,
        layout.filter, [&](const std::uint16_t* samples) {
            auto* out = reinterpret_cast<std::uint16_t*>(target + averager.target_row() * target_stride);
            averager.add_row(samples, [&](std::size_t i, std::uint16_t v) {
                out[i] = static_cast<std::uint16_t>(std::min(top, (v + (1 << shift >> 1)) >> shift));
            });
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
