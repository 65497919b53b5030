// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "basics/exif_pixel_size.h"

#include "basics/tiff_metadata_block.h"

#include <cstring>

namespace pictograve::convert {

namespace {

constexpr std::uint16_t kExifIfdPointer = 0x8769;
constexpr std::uint16_t kPixelXDimension = 0xA002;
constexpr std::uint16_t kPixelYDimension = 0xA003;
using Block = TiffMetadataBlock;

// One SHORT or LONG value in the entry itself; anything else is left alone.
// A SHORT becomes a LONG only when the value does not fit (libtiff ignores
// an entry whose type differs from the one it knows).
bool rewrite_entry(Block& block, std::size_t entry, std::uint32_t value)
{
    const std::uint16_t type = block.entry_type(entry);
    if ((type != Block::kTypeShort && type != Block::kTypeLong) || block.entry_count(entry) != 1)
        return false;
    const bool fits_short = type == Block::kTypeShort && value <= 0xFFFF;
    block.put_u16(entry + 2, fits_short ? Block::kTypeShort : Block::kTypeLong);
    block.clear_value_field(entry);
    if (fits_short)
        block.put_u16(block.value_field(entry), std::uint16_t(value));
    else
        block.put_u32(block.value_field(entry), value);
    return true;
}

}  // namespace

bool rewrite_exif_pixel_size(std::span<std::uint8_t> exif, std::uint32_t width, std::uint32_t height)
{
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif = exif.subspan(6);
    std::optional<Block> block = Block::open(exif);
    if (!block)
        return false;
    const std::optional<std::size_t> pointer = block->find_entry(block->first_ifd(), kExifIfdPointer);
    if (!pointer)
        return false;
    const std::uint16_t pointer_type = block->entry_type(*pointer);
    if ((pointer_type != Block::kTypeLong && pointer_type != Block::kTypeIfd) || block->entry_count(*pointer) != 1)
        return false;
    return rewrite_exif_ifd_pixel_size(*block, block->entry_value(*pointer), width, height);
}

bool rewrite_exif_ifd_pixel_size(TiffMetadataBlock& block, std::uint64_t exif_ifd, std::uint32_t width,
                                 std::uint32_t height)
{
    if (exif_ifd > block.size())
        return false;
    bool rewritten = false;
    if (const auto entry = block.find_entry(exif_ifd, kPixelXDimension))
        rewritten |= rewrite_entry(block, *entry, width);
    if (const auto entry = block.find_entry(exif_ifd, kPixelYDimension))
        rewritten |= rewrite_entry(block, *entry, height);
    return rewritten;
}

}  // namespace pictograve::convert
