// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pictograve::convert {

// The five PNG row filters, as the bits of a set.
enum PngFilterBits : unsigned {
    kPngFilterNone = 1,
    kPngFilterSub = 2,
    kPngFilterUp = 4,
    kPngFilterAverage = 8,
    kPngFilterPaeth = 16,
    kPngAllFilters = 31,
};

// The filters libpng's writer allows itself for a picture: none for palette
// indices and samples under 8 bits; for one row or one column, only those
// that can differ from none.
unsigned png_filters_for(int width, int height, int bit_depth, bool palette);

// Filters a picture's rows as libpng's writer does by default: each row
// takes the filter whose output, read as signed bytes, has the smallest sum
// of magnitudes (the earlier filter on a tie). The rows, and so the
// compressed data, are the ones libpng would write, but the choice is made
// once however many encoders take the rows.
class PngRowFilter {
public:
    PngRowFilter(std::size_t row_bytes, int bytes_per_pixel, unsigned filters);

    // Where the next row's bytes go, in the file's byte order.
    std::uint8_t* next_row() { return current_.data() + pixel_bytes_; }

    // Filters the row last written at next_row(): the filter type byte, then
    // the filtered bytes. Valid until the next call.
    std::span<const std::uint8_t> filter_row();

private:
    std::size_t row_bytes_;
    std::size_t pixel_bytes_;
    unsigned filters_;
    // Both rows start with a pixel of zeros, which the filters read as the
    // pixel left of the first; the row above the first is all zeros.
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> filtered_;
};

}  // namespace pictograve::convert
