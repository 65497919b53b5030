// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pictograve::convert {

// A metadata block laid out as a TIFF file (Exif, the multi-picture index),
// or a whole TIFF file: a byte-order mark, 42, the first IFD's offset, then
// IFDs of 12-byte entries; in a BigTIFF file 43, 8-byte counts and offsets
// and 20-byte entries. Offsets inside are counted from the block's first
// byte. Reads and writes numbers in the block's byte order, always within
// its bounds.
class TiffMetadataBlock {
public:
    static constexpr std::uint16_t kTypeShort = 3;
    static constexpr std::uint16_t kTypeLong = 4;
    static constexpr std::uint16_t kTypeUndefined = 7;
    static constexpr std::uint16_t kTypeIfd = 13;

    // Nothing when the bytes do not start with a classic TIFF header, the
    // only kind metadata blocks in other formats have.
    static std::optional<TiffMetadataBlock> open(std::span<std::uint8_t> bytes);
    // A TIFF file, classic or BigTIFF.
    static std::optional<TiffMetadataBlock> open_file(std::span<std::uint8_t> bytes);

    std::size_t size() const { return bytes_.size(); }
    bool big_endian() const { return big_endian_; }
    bool big_tiff() const { return big_tiff_; }
    std::uint64_t first_ifd() const { return big_tiff_ ? u64(8) : u32(4); }

    // Callers keep `at` and the bytes after it within size().
    std::uint16_t u16(std::size_t at) const;
    std::uint32_t u32(std::size_t at) const;
    std::uint64_t u64(std::size_t at) const;
    void put_u16(std::size_t at, std::uint16_t value);
    void put_u32(std::size_t at, std::uint32_t value);

    // Where the entry for `tag` starts in the IFD at `ifd`; nothing when the
    // tag is absent or the IFD does not lie whole inside the block.
    std::optional<std::size_t> find_entry(std::size_t ifd, std::uint16_t tag) const;
    // An entry's type, count and value (or the offset of its values), and
    // where that value field lies.
    std::uint16_t entry_type(std::size_t entry) const { return u16(entry + 2); }
    std::uint64_t entry_count(std::size_t entry) const { return big_tiff_ ? u64(entry + 4) : u32(entry + 4); }
    std::size_t value_field(std::size_t entry) const { return entry + (big_tiff_ ? 12 : 8); }
    std::uint64_t entry_value(std::size_t entry) const
    {
        return big_tiff_ ? u64(value_field(entry)) : u32(value_field(entry));
    }
    // Sets an entry's value field to zeros, before a shorter value is put in it.
    void clear_value_field(std::size_t entry);

private:
    TiffMetadataBlock(std::span<std::uint8_t> bytes, bool big_endian, bool big_tiff)
        : bytes_(bytes), big_endian_(big_endian), big_tiff_(big_tiff)
    {
    }
    static std::optional<TiffMetadataBlock> open(std::span<std::uint8_t> bytes, bool big_tiff_allowed);
    std::span<std::uint8_t> bytes_;
    bool big_endian_;
    bool big_tiff_;
};

}  // namespace pictograve::convert
