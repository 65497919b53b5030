// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/wmf_header.h"

#include "basics/conversion_error.h"

#include <cstring>

namespace pictograve::convert {

namespace {

// Byte offset of the stored checksum, the header's eleventh 16-bit word; only the words before it
// are XORed.
constexpr std::size_t kChecksumAt = 20;

// Low byte first. The file must already hold at least at + 2 bytes, since nothing is appended.
void put_le16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value)
{
    file[at] = std::uint8_t(value);
    file[at + 1] = std::uint8_t(value >> 8);
}

}  // namespace

bool has_placeable_key(Bytes data)
{
    return data.size() >= 4 && std::memcmp(data.data(), "\xD7\xCD\xC6\x9A", 4) == 0;
}

// Matches the leading fields only: type 1 or 2, a header size of 9 words, and version 0x0100 or
// 0x0300.
bool is_bare_metafile_header(Bytes data)
{
    if (data.size() < 6)
        return false;
    const std::uint16_t type = read_le16(data, 0);
    const std::uint16_t header_words = read_le16(data, 2);
    const std::uint16_t version = read_le16(data, 4);
    return (type == 1 || type == 2) && header_words == kMetafileHeaderBytes / 2 &&
           (version == 0x0100 || version == 0x0300);
}

std::uint16_t placeable_checksum(Bytes header)
{
    std::uint16_t sum = 0;
    // Ten words at bytes 0 to 18, which leaves the checksum word itself out of the sum.
    for (std::size_t at = 0; at < kChecksumAt; at += 2)
        sum ^= read_le16(header, at);
    return sum;
}

PlaceableHeader read_placeable_header(Bytes data)
{
    // A file without the key that still starts like a metafile gets its own message.
    if (!has_placeable_key(data)) {
        if (is_bare_metafile_header(data))
            throw ConversionError("Windows metafile without a placeable header: it stores no size to shrink");
        throw ConversionError("not a picture in a known format");
    }
    // Both headers must be present, which covers the reads up to byte 15 and the check at byte 22.
    if (data.size() < kPlaceableHeaderBytes + kMetafileHeaderBytes)
        throw ConversionError("truncated WMF header");
    PlaceableHeader header;
    // The box fields are stored unsigned and read as signed coordinates.
    header.left = static_cast<std::int16_t>(read_le16(data, 6));
    header.top = static_cast<std::int16_t>(read_le16(data, 8));
    header.right = static_cast<std::int16_t>(read_le16(data, 10));
    header.bottom = static_cast<std::int16_t>(read_le16(data, 12));
    header.units_per_inch = read_le16(data, 14);
    // A wrong checksum alone is not refused: what it guards is checked here
    // itself, and the checksum is written again correctly.
    if (header.units_per_inch == 0)
        throw ConversionError("damaged WMF header (no units per inch)");
    // A box with zero width or height is refused.
    if (header.left == header.right || header.top == header.bottom)
        throw ConversionError("damaged WMF header (empty bounding box)");
    if (!is_bare_metafile_header(data.subspan(kPlaceableHeaderBytes)))
        throw ConversionError("damaged WMF header (no metafile header after the placeable one)");
    return header;
}

void write_placeable_header(std::vector<std::uint8_t>& file, const PlaceableHeader& header)
{
    put_le16(file, 6, static_cast<std::uint16_t>(header.left));
    put_le16(file, 8, static_cast<std::uint16_t>(header.top));
    put_le16(file, 10, static_cast<std::uint16_t>(header.right));
    put_le16(file, 12, static_cast<std::uint16_t>(header.bottom));
    put_le16(file, 14, header.units_per_inch);
    // Computed last, over the fields just written, so the stored checksum matches the new values.
    put_le16(file, kChecksumAt, placeable_checksum(Bytes(file.data(), kPlaceableHeaderBytes)));
}

}  // namespace pictograve::convert
