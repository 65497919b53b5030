// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_exif.h"

#include "basics/exif_pixel_size.h"

#include <algorithm>
#include <optional>

namespace pictograve::convert {

namespace {

// Carried metadata is capped, as for the other formats.
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{1} << 20;
// Caps the entry count read from a directory before its table is read, so a damaged count cannot
// ask for a huge table: 4096 BigTIFF entries of 20 bytes come to 81920 bytes at most.
constexpr std::uint64_t kMaxEntries = 4096;
// Tag numbers from the Exif standard: the Exif directory's pointer to its interoperability
// directory, and a page's pointer to its Exif directory.
constexpr std::uint16_t kInteroperabilityTag = 0xA005;
constexpr std::uint16_t kExifTag = 34665;

// Reads and writes numbers in one file's byte order and variant.
struct Layout {
    bool big_endian = false;
    bool big_tiff = false;

    // Builds a number from `size` bytes starting at `at`, in the file's byte order. For example,
    // bytes 01 02 read with size 2 give 0x0102 big-endian and 0x0201 little-endian. No bounds are
    // checked here, so callers must first confirm the range with `inside` or `read_range`.
    std::uint64_t get(Bytes data, std::uint64_t at, int size) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint64_t byte = data[at + static_cast<std::uint64_t>(i)];
            value |= byte << (8 * (big_endian ? size - 1 - i : i));
        }
        return value;
    }
    // Does the reverse of `get`. `out` must already hold the bytes [at, at + size).
    void put(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint64_t value, int size) const
    {
        for (int i = 0; i < size; ++i)
            out[at + static_cast<std::uint64_t>(i)] =
                static_cast<std::uint8_t>(value >> (8 * (big_endian ? size - 1 - i : i)));
    }
    // A classic TIFF directory has a 2-byte count, 12-byte entries and 4-byte offsets. BigTIFF
    // uses 8, 20 and 8.
    int count_size() const { return big_tiff ? 8 : 2; }
    int entry_size() const { return big_tiff ? 20 : 12; }
    int offset_size() const { return big_tiff ? 8 : 4; }
};

// Bytes per value for each TIFF field type code. Any type it does not know gives 0, and
// `copy_directory` treats that as damage.
int type_size(std::uint64_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11:
    case 13: return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18: return 8;
    default: return 0;
    }
}

// The test subtracts instead of adding, so at + size can never overflow.
bool inside(Bytes data, std::uint64_t at, std::uint64_t size)
{
    return at <= data.size() && size <= data.size() - at;
}

// The source's bytes [at, at + size), or nothing when they are not all there.
std::optional<std::vector<std::uint8_t>> read_range(const ByteSource& source, std::uint64_t at, std::uint64_t size)
{
    if (at > source.size() || size > source.size() - at)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read counts as missing data, just like a range past the end.
    if (source.read_at(at, bytes.data(), bytes.size()) != static_cast<std::int64_t>(size))
        return std::nullopt;
    return bytes;
}

// Values and directories in a TIFF start on even offsets. One zero byte of padding keeps the next
// thing appended at an even position.
void align(std::vector<std::uint8_t>& out)
{
    if (out.size() % 2 != 0)
        out.push_back(0);
}

// Copies the directory at `offset` to the end of `out`, with the
// interoperability directory an Exif one may point to; returns where it
// starts, or nothing when it is damaged or too large.
std::optional<std::uint64_t> copy_directory(const ByteSource& source, std::uint64_t offset, const Layout& layout,
                                            std::vector<std::uint8_t>& out, bool exif)
{
    const auto count_bytes = read_range(source, offset, static_cast<std::uint64_t>(layout.count_size()));
    if (!count_bytes)
        return std::nullopt;
    const std::uint64_t count = layout.get(Bytes(*count_bytes), 0, layout.count_size());
    // A directory with no entries, or with more than kMaxEntries, is treated as damaged.
    if (count == 0 || count > kMaxEntries)
        return std::nullopt;
    const auto table_bytes = read_range(source, offset + static_cast<std::uint64_t>(layout.count_size()),
                                        count * static_cast<std::uint64_t>(layout.entry_size()));
    if (!table_bytes)
        return std::nullopt;
    const Bytes table(*table_bytes);
    // Where this call began appending. Every failure below cuts `out` back to this point,
    // alignment padding included, so a dropped directory leaves no bytes behind.
    const std::size_t start = out.size();
    align(out);
    const std::uint64_t directory = out.size();
    // Count field, then entries, then the next-directory offset. A classic directory of 10 entries
    // takes 2 + 120 + 4 = 126 bytes. `resize` leaves the next offset at zero, which ends the
    // chain.
    const std::uint64_t directory_bytes = static_cast<std::uint64_t>(layout.count_size()) +
                                          count * static_cast<std::uint64_t>(layout.entry_size()) +
                                          static_cast<std::uint64_t>(layout.offset_size());
    out.resize(directory + directory_bytes, 0);
    layout.put(out, directory, count, layout.count_size());
    std::optional<std::uint64_t> interoperability_entry;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = i * static_cast<std::uint64_t>(layout.entry_size());
        const std::uint64_t target = directory + static_cast<std::uint64_t>(layout.count_size()) +
                                     i * static_cast<std::uint64_t>(layout.entry_size());
        // Each entry begins with the tag (2 bytes), the type (2) and the value count (4, or 8 in
        // BigTIFF). These are copied unchanged.
        const std::uint64_t header = layout.big_tiff ? 12 : 8;  // tag, type, count
        std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(entry), header,
                    out.begin() + static_cast<std::ptrdiff_t>(target));
        const std::uint64_t tag = layout.get(table, entry, 2);
        const std::uint64_t type = layout.get(table, entry + 2, 2);
        const std::uint64_t values = layout.get(table, entry + 4, layout.big_tiff ? 8 : 4);
        const int size = type_size(type);
        // Written as a division so that values * size cannot overflow. An unknown type, or a value
        // larger than the metadata cap, drops the whole directory.
        if (size == 0 || values > kMaxDirectoryBytes / static_cast<std::uint64_t>(size)) {
            out.resize(start);
            return std::nullopt;
        }
        const std::uint64_t bytes = values * static_cast<std::uint64_t>(size);
        const std::uint64_t value_at = entry + header;
        // A value that fits in the offset field is stored inside the entry. The whole field is
        // copied, padding included, and nothing needs moving.
        if (bytes <= static_cast<std::uint64_t>(layout.offset_size())) {
            std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(value_at), layout.offset_size(),
                        out.begin() + static_cast<std::ptrdiff_t>(target + header));
            // The interoperability pointer is recorded only inside an Exif directory and only as a
            // single value. Its position in `out` is kept so the nested directory can be appended
            // after all of this directory's own values.
            if (tag == kInteroperabilityTag && exif && values == 1)
                interoperability_entry = target + header;
            continue;
        }
        const std::uint64_t data = layout.get(table, value_at, layout.offset_size());
        // Everything appended since `start`, plus this value, must stay within kMaxDirectoryBytes.
        // Otherwise the directory is dropped without reading the value.
        const auto value =
            out.size() - start + bytes > kMaxDirectoryBytes ? std::nullopt : read_range(source, data, bytes);
        if (!value) {
            out.resize(start);
            return std::nullopt;
        }
        align(out);
        // `out` is the whole output file, so its current size is the value's new file offset. That
        // offset goes into the entry before the value bytes are appended there.
        layout.put(out, target + header, out.size(), layout.offset_size());
        out.insert(out.end(), value->begin(), value->end());
    }
    if (interoperability_entry) {
        const std::uint64_t nested = layout.get(Bytes(out), *interoperability_entry, layout.offset_size());
        // Passing false stops the recursion after one level. If the nested directory is damaged,
        // the pointer is set to 0, which readers take as no directory.
        const std::optional<std::uint64_t> copied = copy_directory(source, nested, layout, out, false);
        layout.put(out, *interoperability_entry, copied.value_or(0), layout.offset_size());
    }
    return directory;
}

// Where page `page`'s entry for `tag` keeps its value in a TIFF.
std::optional<std::uint64_t> entry_value_at(Bytes tiff, const Layout& layout, std::size_t page, std::uint16_t tag)
{
    // Starts at the header's first-directory offset (byte 4, or byte 8 in BigTIFF) and follows
    // each directory's next offset until it reaches page `page`.
    std::uint64_t directory = layout.get(tiff, layout.big_tiff ? 8 : 4, layout.offset_size());
    for (std::size_t p = 0;; ++p) {
        if (!inside(tiff, directory, static_cast<std::uint64_t>(layout.count_size())))
            return std::nullopt;
        const std::uint64_t count = layout.get(tiff, directory, layout.count_size());
        const std::uint64_t table = directory + static_cast<std::uint64_t>(layout.count_size());
        // The entry table and the next-directory offset after it must both lie inside the file
        // before either is read.
        if (!inside(tiff, table,
                    count * static_cast<std::uint64_t>(layout.entry_size()) +
                        static_cast<std::uint64_t>(layout.offset_size())))
            return std::nullopt;
        if (p == page) {
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t entry = table + i * static_cast<std::uint64_t>(layout.entry_size());
                if (layout.get(tiff, entry, 2) == tag)
                    return entry + (layout.big_tiff ? 12 : 8);
            }
            return std::nullopt;
        }
        directory =
            layout.get(tiff, table + count * static_cast<std::uint64_t>(layout.entry_size()), layout.offset_size());
    }
}

}  // namespace

void append_private_directories(const ByteSource& source, std::vector<std::uint8_t>& output,
                                const std::vector<PrivateDirectory>& directories)
{
    // The source's first four bytes give the byte order and variant, which the output shares. An
    // output shorter than a header has nothing to patch.
    const auto header = read_range(source, 0, 4);
    if (!header || output.size() < 8)
        return;
    Layout layout;
    // 'M' (from "MM") marks big-endian. Anything else is read as little-endian.
    layout.big_endian = (*header)[0] == 'M';
    // The version number is read in the byte order just set. A version of 43 means BigTIFF.
    layout.big_tiff = layout.get(Bytes(*header), 2, 2) == 43;
    for (const PrivateDirectory& d : directories) {
        // The pointer is looked up in the output, where libtiff wrote the page with its
        // placeholder.
        const std::optional<std::uint64_t> pointer = entry_value_at(Bytes(output), layout, d.page, d.pointer_tag);
        if (!pointer)
            continue;
        const bool exif = d.pointer_tag == kExifTag;
        const std::optional<std::uint64_t> copied = copy_directory(source, d.source_offset, layout, output, exif);
        if (!copied)
            continue;
        layout.put(output, *pointer, *copied, layout.offset_size());
        // Only Exif records the picture's size, so only Exif directories have their pixel
        // dimensions rewritten, inside the copy just appended.
        if (auto file = TiffMetadataBlock::open_file(output); file && exif)
            rewrite_exif_ifd_pixel_size(*file, *copied, d.width, d.height);
    }
}

}  // namespace pictograve::convert
