// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpf_index.h"

#include "basics/tiff_metadata_block.h"

namespace pictograve::convert {

namespace {

constexpr std::uint16_t kNumberOfImages = 0xB001;
constexpr std::uint16_t kMpEntries = 0xB002;
constexpr std::size_t kMpEntryBytes = 16;
using Block = TiffMetadataBlock;

struct IndexPlace {
    Block block;
    std::size_t first_entry = 0;  // offset of the first 16-byte entry
    std::size_t count = 0;
};

// Opens the block and looks only in its first IFD for both tags: the picture count must be a
// single LONG and the entries an UNDEFINED run of exactly count×16 bytes, so a count of 3 needs a
// byte count of 48. A count of 0 is refused.
std::optional<IndexPlace> find_index(std::span<std::uint8_t> bytes)
{
    std::optional<Block> block = Block::open(bytes);
    if (!block)
        return std::nullopt;
    const std::size_t ifd = block->first_ifd();
    const auto number = block->find_entry(ifd, kNumberOfImages);
    const auto entries = block->find_entry(ifd, kMpEntries);
    if (!number || !entries || block->entry_type(*number) != Block::kTypeLong || block->entry_count(*number) != 1 ||
        block->entry_type(*entries) != Block::kTypeUndefined)
        return std::nullopt;
    const std::size_t count = block->entry_value(*number);
    if (count == 0 || block->entry_count(*entries) / kMpEntryBytes != count ||
        block->entry_count(*entries) % kMpEntryBytes != 0)
        return std::nullopt;
    // Values longer than 4 bytes lie at the offset the entry holds.
    const std::size_t first = block->entry_value(*entries);
    // An offset under 8 would point into the block's header. Dividing the room left avoids
    // overflowing count×16: a size of 100 with first at 60 leaves 40 bytes, room for 2 entries.
    if (first < 8 || first > block->size() || (block->size() - first) / kMpEntryBytes < count)
        return std::nullopt;
    return IndexPlace{*block, first, count};
}

}  // namespace

std::optional<std::vector<MpfEntry>> read_mpf_index(std::span<const std::uint8_t> block)
{
    // Only read here; the block type writes as well.
    const auto place = find_index({const_cast<std::uint8_t*>(block.data()), block.size()});
    if (!place)
        return std::nullopt;
    std::vector<MpfEntry> entries(place->count);
    for (std::size_t i = 0; i < place->count; ++i) {
        const std::size_t at = place->first_entry + i * kMpEntryBytes;
        // Each 16-byte entry is read as attribute, size and offset at +0, +4 and +8. Its last four
        // bytes are not read.
        entries[i] = {place->block.u32(at), place->block.u32(at + 4), place->block.u32(at + 8)};
    }
    return entries;
}

bool write_mpf_index(std::span<std::uint8_t> block, const std::vector<MpfEntry>& entries)
{
    auto place = find_index(block);
    // A count mismatch returns before any put_u32, so nothing is written.
    if (!place || place->count != entries.size())
        return false;
    for (std::size_t i = 0; i < place->count; ++i) {
        const std::size_t at = place->first_entry + i * kMpEntryBytes;
        // Only the size and offset are replaced; the attribute word stays as the block had it.
        place->block.put_u32(at + 4, entries[i].size);
        place->block.put_u32(at + 8, entries[i].offset);
    }
    return true;
}

}  // namespace pictograve::convert
