// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_page_writer.h"

#include "basics/conversion_error.h"
#include "formats/tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace pictograve::convert {

namespace {

int plane_count(const TiffPageLayout& page)
{
    return page.separate_planes() ? page.samples : 1;
}

std::uint64_t samples_in_plane_row(const TiffPageLayout& page)
{
    return page.separate_planes() ? 1 : page.samples;
}

// The source's predictor is kept only for these codecs (see set_fields). With any other
// compression no predictor field is written.
bool takes_predictor(std::uint16_t compression)
{
    return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
           compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ZSTD || compression == COMPRESSION_LZMA;
}

// Rows of a strip when libtiff picks them: about 8 KiB, JPEG rounding up
// to its blocks of 16 rows.
std::uint64_t strip_rows_bound(const TiffPageLayout& page, std::uint64_t row_bytes)
{
    // An upper bound on the rows per strip that libtiff picks in set_fields, used only by
    // memory_need. Rows of 300 bytes give 8192 / 300 + 16 = 43, rows of 10000 bytes fall to the
    // floor of 16, and a zero row size counts as 1 byte. The result never exceeds the page height.
    const std::uint64_t rows = std::max<std::uint64_t>(16, 8192 / std::max<std::uint64_t>(row_bytes, 1) + 16);
    return std::min<std::uint64_t>(rows, page.height);
}

// Every field goes through here, so the first field libtiff refuses stops the page through
// throw_tiff_failure.
void set(TIFF*, TiffFailure& failure, bool ok)
{
    if (!ok)
        throw_tiff_failure(failure, "a field could not be written");
}

// The compression is set before the JPEG and WebP fields, which libtiff accepts only once the
// codec is chosen. The strip size is asked for last, because libtiff derives it from the width,
// depth, samples and compression already set.
void set_fields(TIFF* tiff, TiffFailure& failure, const TiffOutputLayout& layout)
{
    const TiffPageLayout& page = layout.page;
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, page.sample_format));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, page.planar));
    if (!page.extra_samples.empty())
        set(tiff, failure,
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(page.extra_samples.size()),
                         page.extra_samples.data()));
    set(tiff, failure, TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression));
    if (page.photometric == PHOTOMETRIC_YCBCR)
        set(tiff, failure,
            TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, page.ycbcr_subsampling[0], page.ycbcr_subsampling[1]));
    // With JPEGCOLORMODE_RGB the rows handed over stay RGB, and libjpeg does the YCbCr conversion.
    if (page.compression == COMPRESSION_JPEG) {
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, layout.jpeg_quality));
        if (page.jpeg_rgb)
            set(tiff, failure, TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB));
    }
    if (page.compression == COMPRESSION_WEBP) {
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, layout.webp_lossless ? 1 : 0));
        if (!layout.webp_lossless)
            set(tiff, failure, TIFFSetField(tiff, TIFFTAG_WEBP_LEVEL, 80));
    }
    if (page.predictor != PREDICTOR_NONE && takes_predictor(page.compression))
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_PREDICTOR, page.predictor));
    if (page.palette()) {
        // The colour map holds 2^bits entries per channel: all reds, then all greens, then all
        // blues, so a 4-bit page gets 48 slots. Multiplying by 257 widens 8-bit colours (255
        // becomes 65535). Entries past the new palette stay black, and palette colours past 2^bits
        // are dropped.
        const std::size_t entries = std::size_t{1} << page.bits;
        std::vector<std::uint16_t> map(3 * entries, 0);
        for (std::size_t i = 0; i < layout.palette.size() && i < entries; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                map[c * entries + i] = static_cast<std::uint16_t>(layout.palette[i][c] * 257);
        set(tiff, failure,
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries));
    }
    // Asking for 0 rows per strip lets libtiff choose its default, which the constructor reads
    // back.
    if (page.tiled) {
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tile_width));
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tile_height));
    } else {
        set(tiff, failure, TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)));
    }
}

}  // namespace

// Adds one band of packed rows per plane and, for tiled pages, one tile buffer. For a
// 1000-pixel-wide, 100-row, 8-bit RGB page in 256 by 256 tiles, that is 3000 × 100 band bytes plus
// 768 × 256 tile bytes.
template <typename Sample>
std::uint64_t TiffPageWriter<Sample>::memory_need(const TiffOutputLayout& layout)
{
    const TiffPageLayout& page = layout.page;
    const std::uint64_t row = packed_bytes(std::uint64_t{page.width} * samples_in_plane_row(page), page.bits);
    const std::uint64_t planes = static_cast<std::uint64_t>(plane_count(page));
    if (page.tiled) {
        const std::uint64_t tile_row =
            packed_bytes(std::uint64_t{page.tile_width} * samples_in_plane_row(page), page.bits);
        // The band holds only the rows of the page; a tile, all its rows.
        return planes * row * std::min(page.tile_height, page.height) + tile_row * page.tile_height;
    }
    return planes * row * strip_rows_bound(page, row);
}

template <typename Sample>
TiffPageWriter<Sample>::TiffPageWriter(TIFF* tiff, TiffFailure& failure, const TiffOutputLayout& layout)
    : tiff_(tiff), failure_(failure), page_(layout.page)
{
    // The fields are set first because TIFFTileSize64, TIFFScanlineSize64 and the ROWSPERSTRIP
    // value read below all come from them.
    set_fields(tiff, failure, layout);
    row_bytes_ = packed_bytes(std::uint64_t{page_.width} * samples_in_plane_row(page_), page_.bits);
    if (page_.tiled) {
        band_height_ = std::min(page_.tile_height, page_.height);
        const std::uint64_t tile_bytes = TIFFTileSize64(tiff);
        if (tile_bytes == 0)
            throw_tiff_failure(failure, "tile size");
        tile_.resize(static_cast<std::size_t>(tile_bytes));
    } else {
        std::uint32_t rows = 0;
        TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        // A strip size of 0 still gives bands of one row, and a strip size above the page height
        // is cut to it.
        band_height_ = std::clamp<std::uint32_t>(rows, 1, page_.height);
        row_bytes_ = std::max<std::size_t>(row_bytes_, static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    }
    // One zero-filled band per plane. page_ refers into layout, so the layout must outlive the
    // writer.
    bands_.resize(static_cast<std::size_t>(plane_count(page_)));
    for (auto& band : bands_)
        band.assign(row_bytes_ * band_height_, 0);
}

template <typename Sample>
void TiffPageWriter<Sample>::write_row(const Sample* values)
{
    const std::size_t width = page_.width;
    std::uint8_t* at = nullptr;
    // With separate planes, plane p packs every samples-th value starting at values[p]. For RGB,
    // plane 1 takes the greens at 1, 4, 7 and so on.
    if (page_.separate_planes()) {
        for (std::size_t p = 0; p < bands_.size(); ++p) {
            at = bands_[p].data() + rows_in_band_ * row_bytes_;
            pack_samples(values + p, width, page_.samples, page_.bits, at);
        }
    } else {
        at = bands_[0].data() + rows_in_band_ * row_bytes_;
        pack_samples(values, width * page_.samples, 1, page_.bits, at);
    }
    // A full band is encoded at once; a shorter last band waits for finish.
    if (++rows_in_band_ == band_height_)
        flush_band();
}

template <typename Sample>
void TiffPageWriter<Sample>::flush_band()
{
    if (rows_in_band_ == 0)
        return;
    // Each band is cut into tiles per plane. The tile is zeroed first, so whatever lies right of
    // the last column or below the last row is written as zeros.
    if (page_.tiled) {
        const std::size_t tile_row_bytes =
            packed_bytes(std::uint64_t{page_.tile_width} * samples_in_plane_row(page_), page_.bits);
        for (std::size_t p = 0; p < bands_.size(); ++p) {
            for (std::uint32_t left = 0; left < page_.width; left += page_.tile_width) {
                std::fill(tile_.begin(), tile_.end(), 0);
                const std::size_t at = packed_bytes(std::uint64_t{left} * samples_in_plane_row(page_), page_.bits);
                // The last tile column may be narrower: with 1000 RGB pixels in tiles 256 wide,
                // the column at 768 starts at byte 2304 and copies 696 of its 768 bytes.
                const std::size_t bytes = std::min(tile_row_bytes, row_bytes_ - at);
                for (std::uint32_t r = 0; r < rows_in_band_; ++r)
                    std::memcpy(tile_.data() + r * tile_row_bytes, bands_[p].data() + r * row_bytes_ + at, bytes);
                const std::uint32_t tile = TIFFComputeTile(tiff_, left, band_top_, 0, static_cast<std::uint16_t>(p));
                if (TIFFWriteEncodedTile(tiff_, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0)
                    throw_tiff_failure(failure_, "a tile could not be written");
            }
        }
    } else {
        // Strips are numbered plane by plane. With 100 rows in bands of 16 there are 7 strips per
        // plane, so plane 2's band at row 32 is strip 2 × 7 + 2 = 16.
        const std::uint32_t strip_in_plane = band_top_ / band_height_;
        const std::uint32_t strips_per_plane = (page_.height + band_height_ - 1) / band_height_;
        for (std::size_t p = 0; p < bands_.size(); ++p) {
            const auto strip = static_cast<std::uint32_t>(p * strips_per_plane + strip_in_plane);
            if (TIFFWriteEncodedStrip(tiff_, strip, bands_[p].data(),
                                      static_cast<tmsize_t>(rows_in_band_ * row_bytes_)) < 0)
                throw_tiff_failure(failure_, "a strip could not be written");
        }
    }
    band_top_ += rows_in_band_;
    rows_in_band_ = 0;
}

template <typename Sample>
void TiffPageWriter<Sample>::finish()
{
    flush_band();
    // Missing rows are noticed only here, so finish must follow the last write_row.
    if (band_top_ != page_.height)
        throw ConversionError("damaged TIFF data (rows missing)");
}

template class TiffPageWriter<std::uint8_t>;
template class TiffPageWriter<std::uint16_t>;

}  // namespace pictograve::convert
