// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_rows.h"

#include "basics/conversion_error.h"
#include "formats/tiff_jbig.h"
#include "formats/tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace pictograve::convert {

namespace {

int plane_count(const TiffPageLayout& layout)
{
    return layout.separate_planes() ? layout.samples : 1;
}

int samples_in_plane_row(const TiffPageLayout& layout)
{
    return layout.separate_planes() ? 1 : layout.samples;
}

// Takes the larger of the packed width and libtiff's scanline size, so the buffer holds whatever
// TIFFReadScanline writes and every packed sample that unpacking reads.
std::size_t plane_row_bytes(TIFF* tiff, const TiffPageLayout& layout)
{
    const std::size_t ours = packed_bytes(
        std::uint64_t{layout.width} * static_cast<std::uint64_t>(samples_in_plane_row(layout)), layout.bits);
    // libtiff's idea of a scanline is what it writes into the buffer.
    const std::uint64_t libtiffs = TIFFScanlineSize64(tiff);
    return std::max<std::size_t>(ours, static_cast<std::size_t>(libtiffs));
}

// Codecs that decode a whole strip or tile into a buffer of their own.
bool decodes_whole_pieces(std::uint16_t compression)
{
    // For these codecs, memory_need counts one extra strip or tile beside the reader's own
    // buffers.
    return compression == COMPRESSION_WEBP || compression == COMPRESSION_LERC;
}

// libtiff's JBIG decoder gives whole strips only; pages of one bit a pixel
// keep such strips small.
bool reads_whole_strips(const TiffPageLayout& layout)
{
    return !layout.tiled && layout.compression == COMPRESSION_JBIG;
}

// What libtiff holds of the stored bytes, per handle: the whole strip or
// tile being decoded (it reads no part of one alone, as Debian builds it).
// The JBIG check holds a copy of a strip too.
std::uint64_t stored_bytes_held(const TiffPageLayout& layout)
{
    // JBIG counts its largest stored strip twice, for the copy taken by the strip header check;
    // other codecs count it once.
    return layout.largest_piece_bytes * (layout.compression == COMPRESSION_JBIG ? 2 : 1);
}

}  // namespace

std::uint64_t TiffRowReader::memory_need(TIFF* tiff, const TiffPageLayout& layout)
{
    // Tiled pages hold one tile plus a tile-high band per plane, JBIG pages a whole strip per
    // plane, and other strip pages one row per plane. Only scanline reading keeps a handle, and so
    // a stored strip, per plane: three separate planes with a 5000-byte largest strip count 3 ×
    // 5000.
    const std::uint64_t planes = static_cast<std::uint64_t>(plane_count(layout));
    const std::uint64_t row = plane_row_bytes(tiff, layout);
    std::uint64_t need = 0;
    if (layout.tiled) {
        need = TIFFTileSize64(tiff) + planes * row * std::min(layout.tile_height, layout.height);
        if (decodes_whole_pieces(layout.compression))
            need += TIFFTileSize64(tiff);
    } else if (reads_whole_strips(layout)) {
        need = planes * row * layout.rows_per_strip;
    } else {
        need = planes * row;
        if (decodes_whole_pieces(layout.compression))
            need += TIFFStripSize64(tiff);
    }
    // Strips of separate planes are read through a handle per plane.
    const bool handle_per_plane = !layout.tiled && !reads_whole_strips(layout);
    return need + (handle_per_plane ? planes : 1) * stored_bytes_held(layout);
}

TIFF* TiffPlaneHandles::at(std::size_t index, std::size_t page, std::uint64_t directory_offset)
{
    // Handles are opened on demand up to `index`, each starting at page 0.
    while (handles_.size() <= index) {
        auto handle = std::make_unique<TiffHandle>();
        handle->open_reader(file_, max_allocation_);
        handles_.push_back(std::move(handle));
        pages_.push_back(0);
    }
    TiffHandle& handle = *handles_[index];
    // The chain is walked forward only, so a handle past the wanted page is rewound to page 0.
    // Going from page 5 to page 3, it then reads three more directories.
    if (pages_[index] > page) {
        if (!TIFFSetDirectory(handle.get(), 0))
            handle.check("a page could not be read again");
        pages_[index] = 0;
    }
    for (; pages_[index] < page; ++pages_[index]) {
        if (!TIFFReadDirectory(handle.get()))
            handle.check("a page could not be read again");
    }
    // The walk must land on the directory the main handle reads; any other offset refuses the
    // page.
    if (TIFFCurrentDirOffset(handle.get()) != directory_offset)
        throw ConversionError("damaged TIFF data (a page could not be read again)");
    return handle.get();
}

TiffRowReader::TiffRowReader(TIFF* tiff, TiffFailure& failure, const TiffPageLayout& layout,
                             TiffPlaneHandles& plane_handles, std::size_t page, std::uint64_t directory_offset)
    : tiff_(tiff),
      failure_(failure),
      layout_(layout),
      row_bytes_(plane_row_bytes(tiff, layout)),
      plane_handles_(plane_handles)
{
    const int planes = plane_count(layout);
    // Per plane, tiles keep a band one tile high (capped at the page height), JBIG keeps a strip's
    // rows, and scanline reading keeps one row.
    const std::size_t rows_held = layout.tiled                 ? std::min(layout.tile_height, layout.height)
                                  : reads_whole_strips(layout) ? layout.rows_per_strip
                                                               : 1;
    buffers_.resize(static_cast<std::size_t>(planes));
    for (auto& buffer : buffers_)
        buffer.resize(row_bytes_ * rows_held);
    current_.resize(static_cast<std::size_t>(planes));
    if (layout.tiled) {
        const std::uint64_t tile_bytes = TIFFTileSize64(tiff);
        if (tile_bytes == 0)
            throw_tiff_failure(failure, "tile size");
        tile_.resize(static_cast<std::size_t>(tile_bytes));
        return;
    }
    if (reads_whole_strips(layout))
        return;
    // Only scanline reading of separate planes uses extra handles: plane p reads through handle p
    // - 1, moved to this page. Tiles and JBIG strips address every plane from `tiff` by tile or
    // strip number.
    for (int p = 1; p < planes; ++p)
        planes_.push_back(plane_handles.at(static_cast<std::size_t>(p - 1), page, directory_offset));
}

TiffRowReader::~TiffRowReader() = default;

void TiffRowReader::read_tile_band()
{
    const std::uint32_t top = row_;
    // The last band is cut at the page's end: with 100 rows and tiles 64 high, the second band
    // covers rows 64 to 99, which is 36 rows.
    const std::uint32_t rows = std::min(layout_.tile_height, layout_.height - top);
    const std::size_t tile_row_bytes = packed_bytes(
        std::uint64_t{layout_.tile_width} * static_cast<std::uint64_t>(samples_in_plane_row(layout_)), layout_.bits);
    for (int p = 0; p < plane_count(layout_); ++p) {
        std::uint8_t* band = buffers_[static_cast<std::size_t>(p)].data();
        for (std::uint32_t left = 0; left < layout_.width; left += layout_.tile_width) {
            const std::uint32_t tile = TIFFComputeTile(tiff_, left, top, 0, static_cast<std::uint16_t>(p));
            if (TIFFReadEncodedTile(tiff_, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0)
                throw_tiff_failure(failure_, "unreadable tile");
            const std::size_t at = packed_bytes(
                std::uint64_t{left} * static_cast<std::uint64_t>(samples_in_plane_row(layout_)), layout_.bits);
            // The rightmost tile column is cut to the bytes left in the row, so tile padding past
            // the page width is dropped.
            const std::size_t bytes = std::min(tile_row_bytes, row_bytes_ - at);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(band + r * row_bytes_ + at, tile_.data() + r * tile_row_bytes, bytes);
        }
    }
}

void TiffRowReader::next_row()
{
    if (row_ >= layout_.height)
        throw ConversionError("damaged TIFF data (read past the last row)");
    if (layout_.tiled) {
        // A new band is decoded whenever the row reaches a multiple of the tile height; rows in
        // between come from the band.
        const std::uint32_t in_band = row_ % layout_.tile_height;
        if (in_band == 0)
            read_tile_band();
        for (std::size_t p = 0; p < buffers_.size(); ++p)
            current_[p] = buffers_[p].data() + in_band * row_bytes_;
    } else if (reads_whole_strips(layout_)) {
        const std::uint32_t in_strip = row_ % layout_.rows_per_strip;
        const std::uint32_t strips_per_plane = (layout_.height + layout_.rows_per_strip - 1) / layout_.rows_per_strip;
        for (std::size_t p = 0; p < buffers_.size(); ++p) {
            if (in_strip == 0) {
                // Strip numbers run plane by plane, and each strip's header is checked before
                // libtiff decodes it.
                const auto strip = static_cast<std::uint32_t>(p * strips_per_plane + row_ / layout_.rows_per_strip);
                check_jbig_strip_header(tiff_, layout_, strip, failure_);
                if (TIFFReadEncodedStrip(tiff_, strip, buffers_[p].data(), static_cast<tmsize_t>(buffers_[p].size())) <
                    0)
                    throw_tiff_failure(failure_, "unreadable strip");
            }
            current_[p] = buffers_[p].data() + in_strip * row_bytes_;
        }
    } else {
        for (std::size_t p = 0; p < buffers_.size(); ++p) {
            // Plane 0 reads through the page's own handle and plane p through its extra handle,
            // each moving forward through its own strips.
            TIFF* tiff = p == 0 ? tiff_ : planes_[p - 1];
            if (TIFFReadScanline(tiff, buffers_[p].data(), row_, static_cast<std::uint16_t>(p)) < 0) {
                // A failure on an extra handle is reported through that handle first.
                if (p > 0)
                    plane_handles_.handle(p - 1).check("unreadable strip");
                throw_tiff_failure(failure_, "unreadable strip");
            }
            // plane_row pointers stay valid only until the next call overwrites the buffers.
            current_[p] = buffers_[p].data();
        }
    }
    ++row_;
}

}  // namespace pictograve::convert
