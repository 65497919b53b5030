// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstdint>
#include <vector>

#include <tiffio.h>

namespace pictograve::convert {

// How the pixels of one TIFF page are stored, as its directory says, and
// how the converter holds them while shrinking. Read and checked before any
// pixel is decoded.
struct TiffPageLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;     // per sample, 1 to 16
    std::uint16_t samples = 0;  // per pixel, as stored (colour plus extra samples)
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = PREDICTOR_NONE;
    std::vector<std::uint16_t> extra_samples;  // kind of each extra sample
    bool tiled = false;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t rows_per_strip = 0;
    std::uint64_t largest_piece_bytes = 0;  // stored bytes of its largest strip or tile
    std::uint16_t ycbcr_subsampling[2] = {1, 1};
    // JPEG pages in YCbCr are read and written as RGB; libjpeg converts.
    bool jpeg_rgb = false;

    bool separate_planes() const { return planar == PLANARCONFIG_SEPARATE && samples > 1; }
    bool palette() const { return photometric == PHOTOMETRIC_PALETTE; }
    // A 1-bit page of black and white, as scanners and fax programs write.
    bool bilevel() const
    {
        return bits == 1 && samples == 1 &&
               (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
    }
    // Samples held per pixel while shrinking: a palette index becomes RGB.
    int channels() const { return palette() ? 3 : samples; }
    bool wide_samples() const { return bits > 8; }  // held as 16 bits, else 8
    // One unassociated alpha as the last sample: resampled premultiplied.
    bool straight_alpha() const { return extra_samples.size() == 1 && extra_samples[0] == EXTRASAMPLE_UNASSALPHA; }
    bool has_extra_samples() const { return !extra_samples.empty(); }
    bool associated_alpha() const { return extra_samples.size() == 1 && extra_samples[0] == EXTRASAMPLE_ASSOCALPHA; }
    Size size() const { return {static_cast<int>(width), static_cast<int>(height)}; }
};

// Reads the current directory's layout and refuses, with the reason, what
// the converter does not handle or may not decode within `limits`: sizes,
// depths, colour spaces, strip and tile geometry, and strips or tiles that
// lie outside the file.
TiffPageLayout read_page_layout(TIFF* tiff, std::uint64_t file_size, const Limits& limits);

}  // namespace pictograve::convert
