// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/tiff_io.h"
#include "formats/tiff_page.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pictograve::convert {

// How a shrunk page is written: its source's layout at the new size, with
// the few changes a smaller picture needs (see output_layout).
struct TiffOutputLayout {
    TiffPageLayout page;  // the size is the thumbnail's
    int jpeg_quality = 75;
    bool webp_lossless = false;
    std::vector<std::array<std::uint8_t, 3>> palette;  // palette pages: the new colours
};

// Writes one page row by row into the output handle, whose directory's
// fields it sets: rows gather into one strip, or one band of tiles, which is
// encoded as soon as it is full. Rows hold the output's sample values, one
// per sample, interleaved.
template <typename Sample>
class TiffPageWriter {
public:
    TiffPageWriter(TIFF* tiff, TiffFailure& failure, const TiffOutputLayout& layout);

    // Bytes held while writing a page of this layout (without libtiff's
    // encoders, which hold about one strip or tile).
    static std::uint64_t memory_need(const TiffOutputLayout& layout);

    void write_row(const Sample* values);
    // Encodes what is left; every row must have been written.
    void finish();

private:
    void flush_band();

    TIFF* tiff_;
    TiffFailure& failure_;
    const TiffPageLayout& page_;
    std::uint32_t band_height_ = 0;
    std::size_t row_bytes_ = 0;  // one plane's packed row
    std::uint32_t rows_in_band_ = 0;
    std::uint32_t band_top_ = 0;
    std::vector<std::vector<std::uint8_t>> bands_;  // per plane
    std::vector<std::uint8_t> tile_;
};

extern template class TiffPageWriter<std::uint8_t>;
extern template class TiffPageWriter<std::uint16_t>;

}  // namespace pictograve::convert
