// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/tiff_metadata_block.h"

#include <cstdint>
#include <span>

namespace pictograve::convert {

// Exif keeps its own record of the picture's size (PixelXDimension and
// PixelYDimension in the Exif IFD), which must follow the picture when it is
// shrunk. `exif` is the Exif block as its carrier holds it: a TIFF header and
// its IFDs, with or without the "Exif\0\0" that JPEG puts before them (a HEIF
// Exif item's 4-byte offset is the caller's to skip). Both fields are
// rewritten where they stand (a SHORT becomes a LONG when the value does not
// fit), so nothing else in the block moves and orientation, dates, camera and
// GPS stay byte for byte. A block that is damaged or lacks the fields is left
// as it is. Returns whether anything was rewritten.
bool rewrite_exif_pixel_size(std::span<std::uint8_t> exif, std::uint32_t width, std::uint32_t height);

// The same for an Exif IFD already found at `exif_ifd` in a block or a TIFF
// file (whose pages carry their Exif IFDs of either TIFF variant): in a
// BigTIFF file the value field is 8 bytes, the rest is alike.
bool rewrite_exif_ifd_pixel_size(TiffMetadataBlock& block, std::uint64_t exif_ifd, std::uint32_t width,
                                 std::uint32_t height);

}  // namespace pictograve::convert
