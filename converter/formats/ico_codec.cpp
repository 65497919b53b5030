// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/ico_codec.h"

#include "basics/conversion_error.h"
#include "formats/bmp_codec.h"
#include "formats/png_codec.h"
#include "pixels/resizer.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pictograve::convert {

namespace {

// The directory header holds reserved, type and count, 2 bytes each, and each entry after it takes
// 16 bytes.
constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

// Reads `length` little-endian bytes from the last one down, so the bytes 0x34 0x12 give 0x1234.
// It checks no bounds; callers check the size first.
std::uint32_t le(Bytes data, std::size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | data[at + i];
    return value;
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int length)
{
    for (int i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool is_png(Bytes picture)
{
    return picture.size() >= 8 && std::memcmp(picture.data(), "\x89PNG\r\n\x1A\n", 8) == 0;
}

// A PNG's size from its header chunk, which must come first.
Size png_size(Bytes png, const Limits& limits)
{
    // The signature (8 bytes), chunk length (4) and chunk type (4) come before the width at 16 and
    // the height at 20, so at least 24 bytes are needed.
    if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        throw ConversionError("damaged PNG data in icon (no header)");
    const auto be32 = [&](std::size_t at) {
        // The first byte is widened to 64 bits before its shift by 24, so a set top bit keeps the
        // value positive.
        return std::uint64_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    // Width and height pass check_frame_size before they are narrowed to int.
    check_frame_size(be32(16), be32(20), limits);
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

// An entry is a view into `data` and copies no picture bytes, so `data` must outlive it.
struct Entry {
    Bytes source;              // the picture's bytes within the file
    const std::uint8_t* info;  // its 16-byte directory entry
    bool png = false;
    Size size;
};

// Reads and checks the whole directory, and every picture's header, before
// any pixel is decoded.
std::vector<Entry> read_directory(Bytes data, const Limits& limits)
{
    if (data.size() < kDirectoryHeaderSize)
        throw ConversionError("truncated ICO data");
    // The reserved word must be 0 and the type must be 1.
    if (le(data, 0, 2) != 0 || le(data, 2, 2) != 1)
        throw ConversionError("not an ICO file");
    const std::size_t count = le(data, 4, 2);
    if (count == 0)
        throw ConversionError("damaged ICO data (no pictures)");
    // Example: 3 entries end the directory at 6 + 3 x 16 = 54, the earliest point where picture
    // data may start.
    const std::size_t directory_end = kDirectoryHeaderSize + kEntrySize * count;
    if (directory_end > data.size())
        throw ConversionError("truncated ICO data (directory)");

    std::vector<Entry> entries;
    std::uint64_t total_pixels = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectoryHeaderSize + kEntrySize * i;
        // Each entry holds its picture's length at byte 8 and its offset at byte 12.
        const std::size_t length = le(data, at + 8, 4);
        const std::size_t offset = le(data, at + 12, 4);
        const std::string which = "picture " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (length == 0 || offset < directory_end)
            throw ConversionError("damaged ICO data (" + which + " out of bounds)");
        // The test is written as a subtraction so that offset + length cannot overflow.
        if (offset > data.size() || length > data.size() - offset)
            throw ConversionError("truncated ICO data (" + which + " ends past the end of the file)");
        Entry entry{.source = data.subspan(offset, length), .info = data.data() + at, .png = false, .size = {}};
        entry.png = is_png(entry.source);
        // Only headers are parsed here, so the pixel total over all entries, with duplicates
        // counted each time, is checked before any decoding.
        entry.size = entry.png ? png_size(entry.source, limits) : icon_bitmap_size(entry.source, limits);
        total_pixels += static_cast<std::uint64_t>(entry.size.width) * entry.size.height;
        if (total_pixels > limits.max_total_pixels)
            throw ConversionError("picture too large: the icons have more than " +
                                  std::to_string(limits.max_total_pixels) + " pixels in all");
        entries.push_back(entry);
    }
    return entries;
}

// Pictures the directory lists more than once (the same bytes) are shrunk
// once and shared; the key is where they are in the file.
using PictureKey = std::pair<const std::uint8_t*, std::size_t>;

// At most how many bytes a shrunk picture takes: a PNG no more than its raw
// samples at 16-bit RGBA (plus chunk framing), a bitmap 32 bits a pixel with
// its mask and header.
std::uint64_t shrunk_bytes_at_most(bool png, Size target)
{
    // Example: a 64x64 PNG is allowed 64 x 64 x 8 + 64 x 8 + 4096 = 37376 bytes. A 48x48 bitmap is
    // allowed 40 + 9216 + 48 x 8 = 9640 bytes, since its mask rows are padded to 32 pixels, or 8
    // bytes.
    const std::uint64_t pixels = static_cast<std::uint64_t>(target.width) * static_cast<std::uint64_t>(target.height);
    if (png)
        return pixels * 8 + static_cast<std::uint64_t>(target.height) * 8 + 4096;
    const std::uint64_t mask_row = (static_cast<std::uint64_t>(target.width) + 31) / 32 * 4;
    return 40 + pixels * 4 + mask_row * static_cast<std::uint64_t>(target.height);
}

std::vector<std::uint8_t> shrink_bitmap(Bytes source, Size target, const Limits& limits)
{
    const Size size = icon_bitmap_size(source, limits);
    // The decoded RGBA picture and the resizer's buffers are checked against the limits before
    // decoding starts.
    const std::uint64_t decoded = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 4;
    check_memory_need(decoded + Resizer<std::uint8_t>::memory_need(size.width, size.height, target.width, target.height,
                                                                   4, ResampleFilter::Lanczos3, false),
                      limits);
    const IconBitmap bitmap = decode_icon_bitmap(source, limits);
    const std::vector<std::uint8_t> shrunk =
        resize_pixels(bitmap.rgba.data(), bitmap.size.width, bitmap.size.height, target.width, target.height, 4, true,
                      bitmap.transparent ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    return encode_icon_bitmap(shrunk.data(), target);
}

// The directory's width and height bytes: 0 stands for 256 (or more).
std::uint8_t side_byte(int side)
{
    // Example: 256 and 300 both give 0, and 48 gives 48.
    return side >= 256 ? 0 : static_cast<std::uint8_t>(side);
}

}  // namespace

// Works in two passes. The first finds the distinct pictures and bounds the output before anything
// is decoded. The second shrinks each distinct picture once, and the directory is then rebuilt
// around them.
ShrinkResult shrink_ico(Bytes data, ScalePercents percents, const Limits& limits)
{
    const std::vector<Entry> entries = read_directory(data, limits);

    // Every distinct picture's output is held, then copied once more into
    // the file: count both before any is made.
    std::map<PictureKey, std::size_t> first_use;
    std::uint64_t output_bytes = kDirectoryHeaderSize + kEntrySize * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const Size target = scaled_size(entry.size, percents);
        // emplace succeeds only for a picture's first entry, so shared bytes are counted once. An
        // unchanged picture is counted at its source length.
        if (first_use.emplace(PictureKey{entry.source.data(), entry.source.size()}, i).second)
            output_bytes += target == entry.size ? entry.source.size() : shrunk_bytes_at_most(entry.png, target);
    }
    check_memory_need(2 * output_bytes, limits);
    // Each picture is decoded within what the outputs leave of the ceiling.
    Limits picture_limits = limits;
    picture_limits.memory_held += 2 * output_bytes;

    bool all_unchanged = true;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::size_t> picture_of_entry;
    std::vector<Size> sizes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const Size target = scaled_size(entry.size, percents);
        // One changed size anywhere means the whole file is rewritten.
        all_unchanged = all_unchanged && target == entry.size;
        sizes.push_back(target);
        const std::size_t first = first_use.at(PictureKey{entry.source.data(), entry.source.size()});
        if (first != i) {
            // A repeated entry reuses the index its first entry got into `pictures`.
            picture_of_entry.push_back(picture_of_entry[first]);
            continue;
        }
        picture_of_entry.push_back(pictures.size());
        if (entry.png) {
            // shrink_png works out its own target from `percents`, and when it reports no change
            // the source bytes are kept.
            ShrinkResult shrunk = shrink_png(entry.source, percents, picture_limits);
            pictures.push_back(shrunk.unchanged ? std::vector<std::uint8_t>(entry.source.begin(), entry.source.end())
                                                : std::move(shrunk.bytes));
        } else if (target == entry.size) {
            // Nothing to resample; the header and every row were checked.
            pictures.emplace_back(entry.source.begin(), entry.source.end());
        } else {
            pictures.push_back(shrink_bitmap(entry.source, target, picture_limits));
        }
    }
    // No bytes are returned when every entry keeps its size.
    if (all_unchanged)
        return {.unchanged = true, .bytes = {}};

    const std::size_t directory_end = kDirectoryHeaderSize + kEntrySize * entries.size();
    std::vector<std::size_t> picture_offsets;
    // Distinct pictures follow the directory in first-use order, and entries sharing a picture
    // share its offset and length.
    std::size_t offset = directory_end;
    for (const auto& picture : pictures) {
        picture_offsets.push_back(offset);
        offset += picture.size();
    }
    // Offsets and lengths in the directory are 32-bit fields.
    if (offset > 0xFFFFFFFFu)
        throw ConversionError("shrunk icon too large for the ICO format");
    std::vector<std::uint8_t> out;
    // `offset` is now the final file length, so the reserve is exact.
    out.reserve(offset);
    // The header is reserved 0, then type 1, then the entry count.
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const bool changed = sizes[i] != entry.size;
        out.push_back(side_byte(sizes[i].width));
        out.push_back(side_byte(sizes[i].height));
        // A resampled picture has more colours than any small palette.
        out.push_back(changed ? 0 : entry.info[2]);
        // A reserved byte, always written as zero.
        out.push_back(0);
        // PNGs and unchanged bitmaps keep these two fields from the old entry. A resampled bitmap
        // is written as 1 plane at 32 bits.
        if (entry.png || !changed) {
            out.insert(out.end(), entry.info + 4, entry.info + 8);  // planes and bits per pixel
        } else {
            put_le(out, 1, 2);
            put_le(out, 32, 2);
        }
        const std::size_t picture = picture_of_entry[i];
        put_le(out, static_cast<std::uint32_t>(pictures[picture].size()), 4);
        // Length, then offset, in the same places where read_directory found them.
        put_le(out, static_cast<std::uint32_t>(picture_offsets[picture]), 4);
    }
    for (const auto& picture : pictures)
        out.insert(out.end(), picture.begin(), picture.end());
    return {.unchanged = false, .bytes = std::move(out)};
}

}  // namespace pictograve::convert
