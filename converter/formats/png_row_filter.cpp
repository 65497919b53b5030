// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/png_row_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictograve::convert {

namespace {

// The filter type bytes, in the order they are tried.
enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// A filtered byte's distance from zero, read as a signed byte.
inline std::uint32_t magnitude(int value)
{
    // Example: -3 becomes 253, and min(253, 3) gives 3; 200 gives min(200, 56) = 56; 128 stays
    // 128.
    const auto v = static_cast<std::uint8_t>(value);
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(-v));
}

inline int paeth_predictor(int left, int above, int above_left)
{
    // p and q give the three distances of the usual predictor without forming left + above -
    // above_left. Example: left 10, above 20, above_left 15 give distances 5, 5 and 0, so
    // above_left is returned; ties go to left, then to above.
    const int p = above - above_left;
    const int q = left - above_left;
    const int distance_left = std::abs(p);
    const int distance_above = std::abs(q);
    const int distance_above_left = std::abs(p + q);
    if (distance_left <= distance_above && distance_left <= distance_above_left)
        return left;
    return distance_above <= distance_above_left ? above : above_left;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: the same arithmetic as the scalar code around it.
// Paeth's distances need 16 bits, so it works on two halves of eight.
namespace vector {

inline __m128i load(const std::uint8_t* at)
{
    // The load is unaligned because rows and their neighbours start at any byte offset.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The sum of the magnitudes, in two 64-bit lanes.
inline __m128i magnitude_sum(__m128i bytes)
{
    const __m128i zero = _mm_setzero_si128();
    // min(v, -v) per byte is the scalar magnitude, and summing absolute differences against zero
    // adds eight bytes into each 64-bit lane.
    return _mm_sad_epu8(_mm_min_epu8(bytes, _mm_sub_epi8(zero, bytes)), zero);
}

inline __m128i average_down(__m128i a, __m128i b)
{
    // _mm_avg_epu8 rounds up, and subtracting the low bit of a xor b turns that into the floor of
    // (a + b) >> 1. Example: 3 and 4 average to 4; 3 xor 4 is 7, whose low bit is 1, giving 3.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i absolute16(__m128i v)
{
    // Inputs stay within plus or minus 510, so the negation cannot overflow 16 bits.
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i paeth_half(__m128i left, __m128i above, __m128i above_left)
{
    const __m128i p = _mm_sub_epi16(above, above_left);
    const __m128i q = _mm_sub_epi16(left, above_left);
    const __m128i distance_left = absolute16(p);
    const __m128i distance_above = absolute16(q);
    const __m128i distance_above_left = absolute16(_mm_add_epi16(p, q));
    // left is chosen only where its distance is no greater than both others; otherwise above is
    // chosen unless its distance exceeds above_left's, keeping the scalar tie order.
    const __m128i not_left = _mm_or_si128(_mm_cmpgt_epi16(distance_left, distance_above),
                                          _mm_cmpgt_epi16(distance_left, distance_above_left));
    const __m128i not_above = _mm_cmpgt_epi16(distance_above, distance_above_left);
    const __m128i otherwise = _mm_or_si128(_mm_andnot_si128(not_above, above), _mm_and_si128(not_above, above_left));
    return _mm_or_si128(_mm_andnot_si128(not_left, left), _mm_and_si128(not_left, otherwise));
}

inline __m128i paeth_predictor(__m128i left, __m128i above, __m128i above_left)
{
    const __m128i zero = _mm_setzero_si128();
    // Bytes are widened to 16 bits against zero, and the results lie in 0 to 255, so the
    // saturating pack loses nothing.
    const __m128i low =
        paeth_half(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(above, zero), _mm_unpacklo_epi8(above_left, zero));
    const __m128i high =
        paeth_half(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(above, zero), _mm_unpackhi_epi8(above_left, zero));
    return _mm_packus_epi16(low, high);
}

inline std::uint64_t lanes_sum(__m128i sums)
{
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    return lanes[0] + lanes[1];
}

}  // namespace vector
#endif

// Sums of magnitudes per filter type. The bytes before `row` and `above`
// (one pixel of them) are zeros.
std::array<std::uint64_t, 5> filter_sums(const std::uint8_t* row, const std::uint8_t* above, std::size_t count,
                                         std::size_t pixel_bytes)
{
    // Both pointers step back one pixel, so for the first pixel they read the zero prefix.
    const std::uint8_t* left = row - pixel_bytes;
    const std::uint8_t* above_left = above - pixel_bytes;
    std::array<std::uint64_t, 5> sums{};
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i none = _mm_setzero_si128(), sub = none, up = none, average = none, paeth = none;
    // Byte subtraction wraps modulo 256 here, just as the casts in magnitude do, so both paths
    // give the same sums.
    for (; i + 16 <= count; i += 16) {
        const __m128i x = vector::load(row + i), a = vector::load(left + i), b = vector::load(above + i),
                      c = vector::load(above_left + i);
        none = _mm_add_epi64(none, vector::magnitude_sum(x));
        sub = _mm_add_epi64(sub, vector::magnitude_sum(_mm_sub_epi8(x, a)));
        up = _mm_add_epi64(up, vector::magnitude_sum(_mm_sub_epi8(x, b)));
        average = _mm_add_epi64(average, vector::magnitude_sum(_mm_sub_epi8(x, vector::average_down(a, b))));
        paeth = _mm_add_epi64(paeth, vector::magnitude_sum(_mm_sub_epi8(x, vector::paeth_predictor(a, b, c))));
    }
    // The vector totals replace the zeroed sums. The scalar loop then adds the tail of fewer than
    // 16 bytes, or the whole row without SSE2.
    sums = {vector::lanes_sum(none), vector::lanes_sum(sub), vector::lanes_sum(up), vector::lanes_sum(average),
            vector::lanes_sum(paeth)};
#endif
    for (; i < count; ++i) {
        const int x = row[i], a = left[i], b = above[i], c = above_left[i];
        sums[kNone] += magnitude(x);
        sums[kSub] += magnitude(x - a);
        sums[kUp] += magnitude(x - b);
        sums[kAverage] += magnitude(x - ((a + b) >> 1));
        sums[kPaeth] += magnitude(x - paeth_predictor(a, b, c));
    }
    return sums;
}

void apply_filter(FilterType type, const std::uint8_t* row, const std::uint8_t* above, std::size_t count,
                  std::size_t pixel_bytes, std::uint8_t* out)
{
    // The filters read the unfiltered row and row above, and out is a separate buffer, so Sub and
    // Paeth see the original left bytes.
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
    case kPaeth: {
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= count; i += 16) {
            const __m128i predicted =
                vector::paeth_predictor(vector::load(left + i), vector::load(above + i), vector::load(above_left + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(vector::load(row + i), predicted));
        }
#endif
        for (; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - paeth_predictor(left[i], above[i], above_left[i]));
        break;
    }
    }
}

}  // namespace

unsigned png_filters_for(int width, int height, int bit_depth, bool palette)
{
    // Example: a one-row picture keeps None and Sub, a one-column one keeps None and Up, and 1x1
    // keeps only None.
    if (palette || bit_depth < 8)
        return kPngFilterNone;
    unsigned filters = kPngAllFilters;
    if (height == 1)
        filters &= ~unsigned{kPngFilterUp | kPngFilterAverage | kPngFilterPaeth};
    if (width == 1)
        filters &= ~unsigned{kPngFilterSub | kPngFilterAverage | kPngFilterPaeth};
    return filters;
}

// pixel_bytes_ is at least 1, so pixels under a byte take the byte before as their left neighbour,
// as PNG filtering does. None is always added, so the choice always has a fallback.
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
    // When only None is allowed, the sums are not computed.
    if (filters_ != kPngFilterNone) {
        const std::array<std::uint64_t, 5> sums = filter_sums(row, above, row_bytes_, pixel_bytes_);
        // Each filter's bit is 1 shifted by its type byte. Strict less-than keeps the earlier
        // filter on a tie. Example: sums of None 900, Sub 400, Up 400, Average 500 and Paeth 380
        // choose Paeth; without Paeth, they choose Sub.
        for (const FilterType type : {kSub, kUp, kAverage, kPaeth})
            if ((filters_ & (1u << type)) != 0 && sums[type] < sums[best])
                best = type;
    }
    filtered_[0] = best;
    apply_filter(best, row, above, row_bytes_, pixel_bytes_, filtered_.data() + 1);
    // The row just filtered becomes the row above. The next row is written over the older buffer,
    // whose zero prefix is never written and stays zero.
    current_.swap(previous_);
    return filtered_;
}

}  // namespace pictograve::convert
