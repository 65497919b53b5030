// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/png_row_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pictograve::convert {

namespace {

// The filter type bytes, in the order they are tried.
enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// A filtered byte's distance from zero, read as a signed byte.
inline std::uint32_t magnitude(int value)
{
    const auto v = static_cast<std::uint8_t>(value);
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(-v));
}

inline int paeth_predictor(int left, int above, int above_left)
{
    const int p = above - above_left;
    const int q = left - above_left;
    const int distance_left = std::abs(p);
    const int distance_above = std::abs(q);
    const int distance_above_left = std::abs(p + q);
    if (distance_left <= distance_above && distance_left <= distance_above_left)
        return left;
    return distance_above <= distance_above_left ? above : above_left;
}

// Sums of magnitudes per filter type. The bytes before `row` and `above`
// (one pixel of them) are zeros. Summed a stretch at a time in 32 bits, which
// lets the compiler keep the sums in vector lanes.
std::array<std::uint64_t, 5> filter_sums(const std::uint8_t* row, const std::uint8_t* above, std::size_t count,
                                         std::size_t pixel_bytes)
{
    constexpr std::size_t kStretch = std::size_t{1} << 16;  // 255 * kStretch fits 32 bits
    const std::uint8_t* left = row - pixel_bytes;
    const std::uint8_t* above_left = above - pixel_bytes;
    std::array<std::uint64_t, 5> sums{};
    for (std::size_t start = 0; start < count; start += kStretch) {
        const std::size_t end = std::min(count, start + kStretch);
        std::uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
        for (std::size_t i = start; i < end; ++i) {
            const int x = row[i], a = left[i], b = above[i], c = above_left[i];
            none += magnitude(x);
            sub += magnitude(x - a);
            up += magnitude(x - b);
            average += magnitude(x - ((a + b) >> 1));
            paeth += magnitude(x - paeth_predictor(a, b, c));
        }
        sums[kNone] += none;
        sums[kSub] += sub;
        sums[kUp] += up;
        sums[kAverage] += average;
        sums[kPaeth] += paeth;
    }
    return sums;
}

void apply_filter(FilterType type, const std::uint8_t* row, const std::uint8_t* above, std::size_t count,
                  std::size_t pixel_bytes, std::uint8_t* out)
{
    const std::uint8_t* left = row - pixel_bytes;
    const std::uint8_t* above_left = above - pixel_bytes;
    switch (type) {
    case kNone: std::copy(row, row + count, out); break;
    case kSub:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - left[i]);
        break;
    case kUp:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        break;
    case kAverage:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - ((left[i] + above[i]) >> 1));
        break;
    case kPaeth:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - paeth_predictor(left[i], above[i], above_left[i]));
        break;
    }
}

}  // namespace

unsigned png_filters_for(int width, int height, int bit_depth, bool palette)
{
    if (palette || bit_depth < 8)
        return kPngFilterNone;
    unsigned filters = kPngAllFilters;
    if (height == 1)
        filters &= ~unsigned{kPngFilterUp | kPngFilterAverage | kPngFilterPaeth};
    if (width == 1)
        filters &= ~unsigned{kPngFilterSub | kPngFilterAverage | kPngFilterPaeth};
    return filters;
}

PngRowFilter::PngRowFilter(std::size_t row_bytes, int bytes_per_pixel, unsigned filters)
    : row_bytes_(row_bytes),
      pixel_bytes_(static_cast<std::size_t>(std::max(bytes_per_pixel, 1))),
      filters_(filters | kPngFilterNone),
      current_(pixel_bytes_ + row_bytes, 0),
      previous_(pixel_bytes_ + row_bytes, 0),
      filtered_(1 + row_bytes)
{
}

std::span<const std::uint8_t> PngRowFilter::filter_row()
{
    const std::uint8_t* row = current_.data() + pixel_bytes_;
    const std::uint8_t* above = previous_.data() + pixel_bytes_;
    FilterType best = kNone;
    if (filters_ != kPngFilterNone) {
        const std::array<std::uint64_t, 5> sums = filter_sums(row, above, row_bytes_, pixel_bytes_);
        for (const FilterType type : {kSub, kUp, kAverage, kPaeth})
            if ((filters_ & (1u << type)) != 0 && sums[type] < sums[best])
                best = type;
    }
    filtered_[0] = best;
    apply_filter(best, row, above, row_bytes_, pixel_bytes_, filtered_.data() + 1);
    current_.swap(previous_);
    return filtered_;
}

}  // namespace pictograve::convert
