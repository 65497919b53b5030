// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture_fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

namespace pictograve::convert::testing {

// One page of a TIFF written by the tests with libtiff, from synthetic
// samples: four quadrants of different colours with a gentle slope in each,
// so a swap of channels, rows, columns or planes shows.
struct TiffPagePlan {
    int width = 48;
    int height = 40;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t bits = 8;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    bool alpha = false;
    std::uint16_t alpha_kind = EXTRASAMPLE_UNASSALPHA;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t tile = 0;  // side of square tiles; 0 for strips
    std::uint32_t rows_per_strip = 16;
    std::uint16_t predictor = PREDICTOR_NONE;
    std::uint16_t orientation = 0;  // 0: no tag
    std::uint32_t subfile_type = 0;
    bool with_metadata = false;  // ICC, XMP, description, make, model, resolution
    bool lossless = false;       // WebP
};

struct TiffFilePlan {
    bool big_tiff = false;
    bool big_endian = false;
};

ByteVector make_tiff(const std::vector<TiffPagePlan>& pages, const TiffFilePlan& file = {});
// One page with an Exif directory holding `date_original` (DateTimeOriginal)
// and the page's size (PixelXDimension, PixelYDimension).
ByteVector make_tiff_with_exif(const TiffPagePlan& page, const std::string& date_original,
                               const TiffFilePlan& file = {});
struct TiffExifFacts {
    std::string date_original;  // empty without an Exif directory
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
};
TiffExifFacts tiff_exif(const ByteVector& bytes);

// What the tests check of a page, read back with libtiff.
struct TiffPageFacts {
    int width = 0;
    int height = 0;
    std::uint16_t compression = 0;
    std::uint16_t photometric = 0;
    std::uint16_t bits = 0;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    std::uint16_t samples = 0;
    std::uint16_t planar = 0;
    std::uint16_t predictor = 0;
    std::vector<std::uint16_t> extra_samples;
    bool tiled = false;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint16_t orientation = 0;  // 0: no tag
    std::uint32_t subfile_type = 0;
    ByteVector icc;
    ByteVector xmp;
    std::string description;
    std::string make;
    std::string model;
    float x_resolution = 0;
    std::uint16_t resolution_unit = 0;
    // The page as libtiff's RGBA reader shows it, top row first; colour
    // premultiplied by alpha where there is alpha, as that reader gives it.
    RgbaPicture rgba;
};

struct TiffFacts {
    bool big_tiff = false;
    bool big_endian = false;
    std::vector<TiffPageFacts> pages;
};

// Throws std::runtime_error when libtiff cannot read the file.
TiffFacts inspect_tiff(const ByteVector& bytes);

// The directory entry of `tag` in the first page of a classic little-endian
// TIFF made by make_tiff: where its value (or its value's offset) lies.
std::size_t tiff_entry_value_at(const ByteVector& bytes, std::uint16_t tag);
void put_le32(ByteVector& bytes, std::size_t at, std::uint32_t value);
std::uint32_t get_le32(const ByteVector& bytes, std::size_t at);

}  // namespace pictograve::convert::testing
