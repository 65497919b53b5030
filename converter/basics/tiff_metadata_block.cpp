// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "basics/tiff_metadata_block.h"

namespace pictograve::convert {

std::optional<TiffMetadataBlock> TiffMetadataBlock::open(std::span<std::uint8_t> bytes)
{
    return open(bytes, false);
}

std::optional<TiffMetadataBlock> TiffMetadataBlock::open_file(std::span<std::uint8_t> bytes)
{
    return open(bytes, true);
}

std::optional<TiffMetadataBlock> TiffMetadataBlock::open(std::span<std::uint8_t> bytes, bool big_tiff_allowed)
{
    if (bytes.size() < 8)
        return std::nullopt;
    // II marks little-endian numbers and MM big-endian; any other mark, or a block under 8 bytes,
    // gives nothing.
    const bool intel = bytes[0] == 'I' && bytes[1] == 'I';
    const bool motorola = bytes[0] == 'M' && bytes[1] == 'M';
    if (!intel && !motorola)
        return std::nullopt;
    // The header's numbers are read through a classic view in the block's byte order, and all of
    // them lie in the 8 bytes already checked.
    const TiffMetadataBlock classic(bytes, motorola, false);
    if (classic.u16(2) == 42)
        return classic;
    // BigTIFF: 43, the offsets' size (8) and 0, then the first IFD's offset.
    if (!big_tiff_allowed || bytes.size() < 16 || classic.u16(2) != 43 || classic.u16(4) != 8 || classic.u16(6) != 0)
        return std::nullopt;
    // A BigTIFF header needs 16 bytes because first_ifd then reads an 8-byte offset at 8; blocks
    // opened with open() pass false and never get here.
    return TiffMetadataBlock(bytes, motorola, true);
}

std::uint16_t TiffMetadataBlock::u16(std::size_t at) const
{
    // Bytes 12 34 read as 0x1234 big-endian and 0x3412 little-endian; u32 and u64 join two halves
    // the same way.
    return big_endian_ ? std::uint16_t(bytes_[at] << 8 | bytes_[at + 1])
                       : std::uint16_t(bytes_[at + 1] << 8 | bytes_[at]);
}

std::uint32_t TiffMetadataBlock::u32(std::size_t at) const
{
    return big_endian_ ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
}

std::uint64_t TiffMetadataBlock::u64(std::size_t at) const
{
    return big_endian_ ? std::uint64_t(u32(at)) << 32 | u32(at + 4) : std::uint64_t(u32(at + 4)) << 32 | u32(at);
}

void TiffMetadataBlock::put_u16(std::size_t at, std::uint16_t value)
{
    bytes_[at + (big_endian_ ? 0 : 1)] = std::uint8_t(value >> 8);
    bytes_[at + (big_endian_ ? 1 : 0)] = std::uint8_t(value);
}

void TiffMetadataBlock::put_u32(std::size_t at, std::uint32_t value)
{
    put_u16(at + (big_endian_ ? 0 : 2), std::uint16_t(value >> 16));
    put_u16(at + (big_endian_ ? 2 : 0), std::uint16_t(value));
}

void TiffMetadataBlock::clear_value_field(std::size_t entry)
{
    const std::size_t at = value_field(entry);
    for (std::size_t i = 0; i < (big_tiff_ ? 8u : 4u); ++i)
        bytes_[at + i] = 0;
}

std::optional<std::size_t> TiffMetadataBlock::find_entry(std::size_t ifd, std::uint16_t tag) const
{
    const std::size_t header_bytes = big_tiff_ ? 16 : 8;
    const std::size_t count_bytes = big_tiff_ ? 8 : 2;
    const std::size_t entry_bytes = big_tiff_ ? 20 : 12;
    // Each test comes before the subtraction it guards, so an IFD offset past the end or inside
    // the header gives nothing instead of wrapping around.
    if (ifd < header_bytes || ifd > size() || size() - ifd < count_bytes)
        return std::nullopt;
    const std::uint64_t count = big_tiff_ ? u64(ifd) : u16(ifd);
    // Dividing avoids multiplying an unchecked count: a 100-byte classic block with its IFD at 8
    // has room for (100 - 8 - 2) / 12 = 7 entries, so a count of 8 is refused.
    if ((size() - ifd - count_bytes) / entry_bytes < count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + count_bytes + i * entry_bytes;
        if (u16(entry) == tag)
            return entry;
    }
    return std::nullopt;
}

}  // namespace pictograve::convert
