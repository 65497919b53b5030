// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"

#include <cstdint>
#include <vector>

namespace pictograve::convert {

// The placeable ("Aldus") header before a Windows metafile, 22 bytes, little-endian:
// key, handle, bounding box (left, top, right, bottom), units per inch, reserved, checksum.
inline constexpr std::size_t kPlaceableHeaderBytes = 22;
// The metafile's own header that follows it: type, header size in words (9), version, ...
inline constexpr std::size_t kMetafileHeaderBytes = 18;

struct PlaceableHeader {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::uint16_t units_per_inch = 0;
};

inline std::uint16_t read_le16(Bytes data, std::size_t at)
{
    return std::uint16_t(data[at] | data[at + 1] << 8);
}
inline std::uint32_t read_le32(Bytes data, std::size_t at)
{
    return std::uint32_t(read_le16(data, at)) | std::uint32_t(read_le16(data, at + 2)) << 16;
}

// Whether the data starts with the placeable header's key.
bool has_placeable_key(Bytes data);
// Whether the data starts with a metafile header (a metafile without the placeable one).
bool is_bare_metafile_header(Bytes data);

// The XOR of the header's first ten 16-bit words, as stored in its last.
std::uint16_t placeable_checksum(Bytes header);

// Reads and checks the placeable header and the metafile header after it.
// Throws ConversionError with the reason when they are missing or damaged.
PlaceableHeader read_placeable_header(Bytes data);

// Writes the box and units per inch into a file that starts with a
// placeable header, and its checksum again; nothing else changes.
void write_placeable_header(std::vector<std::uint8_t>& file, const PlaceableHeader& header);

}  // namespace pictograve::convert
