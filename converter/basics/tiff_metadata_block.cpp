// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "basics/tiff_metadata_block.h"

namespace pictograve::convert {

std::optional<TiffMetadataBlock> TiffMetadataBlock::open(std::span<std::uint8_t> bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    const bool intel = bytes[0] == 'I' && bytes[1] == 'I';
    const bool motorola = bytes[0] == 'M' && bytes[1] == 'M';
    if (!intel && !motorola)
        return std::nullopt;
    TiffMetadataBlock block(bytes, motorola);
    if (block.u16(2) != 42)
        return std::nullopt;
    return block;
}

std::uint16_t TiffMetadataBlock::u16(std::size_t at) const
{
    return big_endian_ ? std::uint16_t(bytes_[at] << 8 | bytes_[at + 1])
                       : std::uint16_t(bytes_[at + 1] << 8 | bytes_[at]);
}

std::uint32_t TiffMetadataBlock::u32(std::size_t at) const
{
    return big_endian_ ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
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

std::optional<std::size_t> TiffMetadataBlock::find_entry(std::size_t ifd, std::uint16_t tag) const
{
    if (ifd < 8 || ifd > size() || size() - ifd < 2)
        return std::nullopt;
    const std::size_t count = u16(ifd);
    if ((size() - ifd - 2) / kEntryBytes < count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + i * kEntryBytes;
        if (u16(entry) == tag)
            return entry;
    }
    return std::nullopt;
}

}  // namespace pictograve::convert
