// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/byte_source.h"
#include "basics/picture_bytes.h"

#include <cstdint>
#include <vector>

namespace pictograve::convert {

// The private directories a page points to (Exif, GPS) are carried byte for
// byte: libtiff writes the page with a placeholder pointer, and once the
// file is complete each directory (with the interoperability directory the
// Exif one may point to) is copied after it and the pointer set. Output and
// source share byte order and variant, so entries are copied as they are and
// only the positions of values held apart are moved, and Exif's record of the
// picture's size is set to the page's new size. A directory that is
// damaged, or larger than carried metadata may be, is dropped.
struct PrivateDirectory {
    std::uint16_t pointer_tag = 0;  // TIFFTAG_EXIFIFD or TIFFTAG_GPSIFD
    std::uint64_t source_offset = 0;
    std::size_t page = 0;
    // The page's new size, for Exif's own record of it (PixelXDimension and
    // PixelYDimension), the only entries not copied as they are.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Appends each directory to `output` (a complete TIFF written from `source`)
// and points its page's entry at it; a page whose pointer or directory is
// not found keeps the placeholder, which readers take as no directory.
void append_private_directories(const ByteSource& source, std::vector<std::uint8_t>& output,
                                const std::vector<PrivateDirectory>& directories);

}  // namespace pictograve::convert
