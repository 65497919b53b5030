// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/byte_source.h"
#include "formats/tiff_io.h"
#include "formats/tiff_page.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pictograve::convert {

// Extra handles on the same file for the planes past the first of pages
// stored plane by plane, each kept at the page being read: they follow the
// chain page by page, as finding a page by its position or number walks the
// chain from its start.
class TiffPlaneHandles {
public:
    TiffPlaneHandles(const ByteSource& file, std::uint64_t max_allocation)
        : file_(file), max_allocation_(max_allocation)
    {
    }
    // Handle `index` at page `page`, whose directory starts at `directory_offset`.
    TIFF* at(std::size_t index, std::size_t page, std::uint64_t directory_offset);
    TiffHandle& handle(std::size_t index) { return *handles_[index]; }

private:
    const ByteSource& file_;
    std::uint64_t max_allocation_;
    std::vector<std::unique_ptr<TiffHandle>> handles_;
    std::vector<std::size_t> pages_;
};

// The rows of one page, top to bottom, packed as stored, decoded as they
// are asked for: strips a row at a time (each plane of a page stored plane
// by plane through its own handle, so no strip is ever decoded twice),
// tiles a band of one tile's height at a time. Never the whole page.
class TiffRowReader {
public:
    // `tiff` is positioned at page number `page`, whose directory starts at
    // `directory_offset`.
    TiffRowReader(TIFF* tiff, TiffFailure& failure, const TiffPageLayout& layout, TiffPlaneHandles& plane_handles,
                  std::size_t page, std::uint64_t directory_offset);
    ~TiffRowReader();
    TiffRowReader(const TiffRowReader&) = delete;
    TiffRowReader& operator=(const TiffRowReader&) = delete;

    // Bytes this reader and libtiff's decoders hold for a page of this layout.
    static std::uint64_t memory_need(TIFF* tiff, const TiffPageLayout& layout);

    // Decodes the next row; `plane_row(p)` then holds plane p's packed
    // samples (plane 0 holds every sample unless the planes are separate).
    void next_row();
    const std::uint8_t* plane_row(int plane) const { return current_[static_cast<std::size_t>(plane)]; }
    int planes() const { return static_cast<int>(current_.size()); }

private:
    void read_tile_band();

    TIFF* tiff_;
    TiffFailure& failure_;
    const TiffPageLayout& layout_;
    std::size_t row_bytes_;  // one plane's packed row
    std::uint32_t row_ = 0;
    TiffPlaneHandles& plane_handles_;  // planes 1.. of separate strips
    std::vector<TIFF*> planes_;
    std::vector<std::vector<std::uint8_t>> buffers_;  // a row, or a band of rows, per plane
    std::vector<std::uint8_t> tile_;
    std::vector<const std::uint8_t*> current_;
};

}  // namespace pictograve::convert
