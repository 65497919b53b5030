// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/bmp_codec.h"

#include "basics/conversion_error.h"
#include "files/read_once.h"
#include "formats/bmp_rle.h"
#include "pixels/resizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictograve::convert {

namespace {

// Compression values matched against the header's field at offset 16 in read_layout: 1 and 2 are
// accepted only with 8 and 4 bits, 3 and 6 only with 16 or 32 bits, and any value outside these
// five is refused.
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kCompressionAlphaBitfields = 6;
// Info header sizes compared in read_layout: the 12-byte one holds 16-bit width and height with no
// compression or resolution fields, while 40 and up hold signed 32-bit sizes. The file header of
// 14 bytes comes first only in a BMP file.
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kFileHeaderSize = 14;

// Little-endian read that throws instead of reading past the end. The top byte is widened before
// its shift so bit 31 lands in an unsigned value; bytes 10 27 00 00 give 10000.
std::uint32_t read_u32(Bytes data, std::size_t at)
{
    if (at + 4 > data.size())
        throw ConversionError("truncated BMP data");
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (std::uint32_t{data[at + 3]} << 24);
}

// Little-endian 16-bit read, bounds-checked like read_u32.
std::uint16_t read_u16(Bytes data, std::size_t at)
{
    if (at + 2 > data.size())
        throw ConversionError("truncated BMP data");
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

// One colour channel as a bit mask within a pixel value.
struct Channel {
    // A zero mask leaves shift and top at 0, so extract gives 0 for that channel.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;
    // shift is the mask's trailing zero count and top is the field's largest value. For the 16-bit
    // red mask 0x7C00, shift is 10 and top is 31.
    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            top = mask >> shift;
        }
    }
    // Scales the field to 0..255 with integer division. With top 31, a field of 31 gives 255 and
    // 16 gives 16*255/31 = 131.
    std::uint8_t extract(std::uint32_t value) const
    {
        if (top == 0)
            return 0;
        return static_cast<std::uint8_t>(((value & mask) >> shift) * 255u / top);
    }
};

// Filled only by read_layout, which leaves width and height positive, stride as the 4-byte-padded
// row length, and pixel_offset pointing at the colour rows (or at the run-length stream). Palette
// entries are reordered to RGB.
struct BmpLayout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    int bits = 0;
    std::size_t pixel_offset = 0;
    std::size_t stride = 0;
    Channel red, green, blue, alpha;
    std::vector<std::array<std::uint8_t, 3>> palette;  // RGB
    bool run_length = false;
    // Kept when the 12-byte header has no resolution fields; encode copies both values into the
    // written header.
    std::int32_t x_pixels_per_metre = 2835;
    std::int32_t y_pixels_per_metre = 2835;
};

// Windows' later info headers (and Adobe's 56-byte one) hold an alpha mask
// after the colour masks; OS/2's 64-byte header holds other fields there.
bool header_has_alpha_mask(std::uint32_t header_size)
{
    // 56 or at least 108 bytes; sizes between, such as 40 or 64, give no alpha mask here.
    return header_size == 56 || header_size >= kV4HeaderSize;
}

// Which bits of a 16- or 32-bit pixel are alpha, the way browsers read them:
// the mask a header gives (whatever the compression), and in an icon the
// fourth byte of a 32-bit pixel. The fourth byte of a 32-bit picture whose
// header gives no mask is padding: many such files put stray values there and
// are shown opaque everywhere. A mask wider than the pixel keeps its bits
// within the pixel.
std::uint32_t alpha_mask(Bytes data, std::size_t masks, std::uint32_t header_size, std::uint32_t compression, bool icon,
                         int bits)
{
    // The alpha mask sits after the red, green and blue masks, hence masks + 12. A 16-bit pixel
    // keeps only the low 16 bits of the mask.
    std::uint32_t mask = 0;
    if (header_has_alpha_mask(header_size) || compression == kCompressionAlphaBitfields)
        mask = read_u32(data, masks + 12);
    else if (icon && bits == 32 && compression == kCompressionNone)
        mask = 0xFF000000;
    return bits == 16 ? mask & 0xFFFF : mask;
}

// Where the info header sits decides the kind: after the file header in a BMP
// file, at the very start of an icon's bitmap. An icon's bitmap counts its
// height twice (colour rows, then mask rows) and its pixels follow the palette.
enum class Container { File, Icon };

// Reads the header fields, rejects sizes, depths and compressions the decoder cannot handle, and
// proves that every uncompressed row lies inside data. After it, row_at can be used without
// further bounds checks.
BmpLayout read_layout(Bytes data, const Limits& limits, Container container = Container::File)
{
    const bool icon = container == Container::Icon;
    BmpLayout layout;
    // Offset of the info header: 14 after the file header, 0 for an icon.
    const std::size_t header = icon ? 0 : kFileHeaderSize;
    if (!icon)
        layout.pixel_offset = read_u32(data, 10);
    const std::uint32_t header_size = read_u32(data, header);
    std::uint32_t compression = kCompressionNone;
    std::uint32_t palette_count = 0;
    // Held as 64 bits so negating the most negative 32-bit height does not overflow.
    std::int64_t height = 0;
    if (header_size == kCoreHeaderSize) {
        layout.width = read_u16(data, header + 4);
        height = read_u16(data, header + 6);
        layout.bits = read_u16(data, header + 10);
    } else if (header_size >= kInfoHeaderSize) {
        layout.width = static_cast<std::int32_t>(read_u32(data, header + 4));
        height = static_cast<std::int32_t>(read_u32(data, header + 8));
        layout.bits = read_u16(data, header + 14);
        compression = read_u32(data, header + 16);
        layout.x_pixels_per_metre = static_cast<std::int32_t>(read_u32(data, header + 24));
        layout.y_pixels_per_metre = static_cast<std::int32_t>(read_u32(data, header + 28));
        palette_count = read_u32(data, header + 32);
    } else {
        throw ConversionError("unsupported BMP header");
    }
    // An icon's header counts colour rows plus mask rows, so 64 becomes 32 colour rows.
    if (icon) {
        if (height < 0)
            throw ConversionError("damaged icon bitmap (top-down)");
        height /= 2;
    }
    layout.top_down = height < 0;
    layout.height = static_cast<int>(height < 0 ? -height : height);
    // Zero or negative sizes are refused before check_frame_size applies the limits.
    if (layout.width <= 0 || layout.height <= 0)
        throw ConversionError("damaged BMP data (bad size)");
    check_frame_size(static_cast<std::uint64_t>(layout.width), static_cast<std::uint64_t>(layout.height), limits);

    const bool bitfields = compression == kCompressionBitfields || compression == kCompressionAlphaBitfields;
    const bool alpha_in_header = header_has_alpha_mask(header_size) || compression == kCompressionAlphaBitfields;
    // Run-length coding is never taken for icons, so an icon claiming it falls into the
    // unsupported-compression error.
    layout.run_length = !icon && (compression == kCompressionRle8 || compression == kCompressionRle4);
    if (compression != kCompressionNone && !bitfields && !layout.run_length)
        throw ConversionError("unsupported BMP compression");
    if (layout.run_length && layout.bits != (compression == kCompressionRle8 ? 8 : 4))
        throw ConversionError("damaged BMP data (run-length coding of " + std::to_string(layout.bits) + " bits)");
    switch (layout.bits) {
    case 1:
    case 4:
    case 8: {
        if (bitfields)
            throw ConversionError("damaged BMP data (bit fields on a palette)");
        // A count of 0 means the full 2^bits entries: 16 for 4 bits. Entries are 3 bytes after the
        // 12-byte header and 4 bytes otherwise. More than 256 entries, or a table running past the
        // data, is refused.
        const std::size_t entries = palette_count != 0 ? palette_count : (1u << layout.bits);
        const std::size_t entry_size = header_size == kCoreHeaderSize ? 3 : 4;
        const std::size_t start = header + header_size;
        if (entries > 256 || start + entries * entry_size > data.size())
            throw ConversionError("damaged BMP data (bad palette)");
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = data.data() + start + i * entry_size;
            layout.palette.push_back({e[2], e[1], e[0]});
        }
        // An icon's pixels start right after its palette.
        if (icon)
            layout.pixel_offset = start + entries * entry_size;
        break;
    }
    case 16:
    case 32: {
        // Masks sit in the header from version 2 on, else right after it.
        const std::size_t masks = header + kInfoHeaderSize;
        if (bitfields) {
            layout.red = Channel(read_u32(data, masks));
            layout.green = Channel(read_u32(data, masks + 4));
            layout.blue = Channel(read_u32(data, masks + 8));
            // An icon's pixels follow whichever ends later, the header or the masks (12 bytes, or
            // 16 with an alpha mask).
            if (icon)
                layout.pixel_offset = std::max<std::size_t>(header + header_size, masks + (alpha_in_header ? 16 : 12));
        } else if (layout.bits == 16) {
            // Without bit fields, 16 bits means 5 bits for each of red, green and blue, and 32
            // bits means one byte each.
            layout.red = Channel(0x7C00);
            layout.green = Channel(0x03E0);
            layout.blue = Channel(0x001F);
        } else {
            layout.red = Channel(0x00FF0000);
            layout.green = Channel(0x0000FF00);
            layout.blue = Channel(0x000000FF);
        }
        layout.alpha = Channel(alpha_mask(data, masks, header_size, compression, icon, layout.bits));
        break;
    }
    case 24:
        if (bitfields)
            throw ConversionError("unsupported BMP bit fields");
        break;
    default: throw ConversionError("unsupported BMP bit depth " + std::to_string(layout.bits));
    }
    // Palette icons and bit-field icons already set their offset above; other icons start right
    // after the header.
    if (icon && layout.palette.empty() && !bitfields)
        layout.pixel_offset = header + header_size;
    // Rows pad to a multiple of 4 bytes: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words,
    // so 12 bytes; width 10 at 1 bit is 4 bytes.
    layout.stride = ((static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32) * 4;
    // Run-length rows have no fixed stride, so only the stream's start is checked here.
    if (layout.run_length) {
        if (layout.pixel_offset >= data.size())
            throw ConversionError("truncated BMP data");
        return layout;
    }
    // Dividing the bytes left by the stride, instead of multiplying stride by height, cannot
    // overflow.
    if (layout.pixel_offset > data.size() ||
        (data.size() - layout.pixel_offset) / layout.stride < static_cast<std::size_t>(layout.height))
        throw ConversionError("truncated BMP data");
    return layout;
}

const std::uint8_t* row_at(Bytes data, const BmpLayout& layout, int y)
{
    // Bottom-up pictures store the last row first, so y = 0 reads stored row height - 1.
    const int stored = layout.top_down ? y : layout.height - 1 - y;
    return data.data() + layout.pixel_offset + layout.stride * static_cast<std::size_t>(stored);
}

std::uint32_t pixel_value(const std::uint8_t* row, int x, int bits)
{
    // 16- and 32-bit pixels are little-endian; the caller picks the width in bits.
    if (bits == 16)
        return row[x * 2] | (row[x * 2 + 1] << 8);
    const std::uint8_t* p = row + x * 4;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// A picture whose alpha is zero everywhere is shown opaque, as browsers show
// it: the writer left the channel unused, and a thumbnail of nothing at all
// would help no one.
bool uses_alpha(Bytes data, const BmpLayout& layout)
{
    // Pictures below 16 bits and pictures without an alpha mask never use alpha. Otherwise the
    // scan stops at the first pixel with any alpha bit set, so an all-zero alpha costs a full pass
    // and yields false.
    if (layout.bits < 16 || layout.alpha.mask == 0)
        return false;
    for (int y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = row_at(data, layout, y);
        for (int x = 0; x < layout.width; ++x)
            if ((pixel_value(row, x, layout.bits) & layout.alpha.mask) != 0)
                return true;
    }
    return false;
}

// Writes RGB, or RGBA when alpha is set. uses_alpha is only true for 16 and 32 bits, so the fourth
// byte is only written there.
void decode_row(const std::uint8_t* row, const BmpLayout& layout, bool alpha, std::uint8_t* out)
{
    const int channels = alpha ? 4 : 3;
    for (int x = 0; x < layout.width; ++x) {
        std::uint8_t* px = out + x * channels;
        switch (layout.bits) {
        case 24:
            // 24-bit pixels are stored blue, green, red.
            px[0] = row[x * 3 + 2];
            px[1] = row[x * 3 + 1];
            px[2] = row[x * 3];
            break;
        case 16:
        case 32: {
            const std::uint32_t v = pixel_value(row, x, layout.bits);
            px[0] = layout.red.extract(v);
            px[1] = layout.green.extract(v);
            px[2] = layout.blue.extract(v);
            if (alpha)
                px[3] = layout.alpha.extract(v);
            break;
        }
        default: {
            // Packed indices are read most significant bits first. With 4 bits and x = 3, per_byte
            // is 2 and shift is 8 - 4 * 2 = 0, giving the low nibble of byte 1; with 1 bit and x =
            // 0, shift is 7.
            const int per_byte = 8 / layout.bits;
            const int shift = 8 - layout.bits * (x % per_byte + 1);
            const std::size_t index = (row[x / per_byte] >> shift) & ((1u << layout.bits) - 1);
            // An index past the palette takes the last entry; the palette is never empty, since
            // read_layout makes at least one entry.
            const auto& colour = index < layout.palette.size() ? layout.palette[index] : layout.palette.back();
            px[0] = colour[0];
            px[1] = colour[1];
            px[2] = colour[2];
        }
        }
    }
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Output is 32-bit when the source was 32-bit or alpha is kept, else 24-bit. With alpha the
// 108-byte header is 40 bytes, four 4-byte masks, a 4-byte colour-space tag and 48 zero bytes,
// with compression set to bit fields.
std::vector<std::uint8_t> encode(const Resizer<std::uint8_t>& picture, const BmpLayout& source, bool alpha)
{
    const int bits = source.bits == 32 || alpha ? 32 : 24;
    const std::uint32_t header_size = alpha ? kV4HeaderSize : kInfoHeaderSize;
    const std::size_t stride = ((static_cast<std::size_t>(picture.width()) * bits + 31) / 32) * 4;
    const std::size_t pixel_bytes = stride * picture.height();
    const std::size_t offset = kFileHeaderSize + header_size;

    std::vector<std::uint8_t> out;
    out.reserve(offset + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    // Total file size, then two reserved zero fields, then where the pixels start.
    put_u32(out, static_cast<std::uint32_t>(offset + pixel_bytes));
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(offset));
    put_u32(out, header_size);
    put_u32(out, static_cast<std::uint32_t>(picture.width()));
    // A positive height marks bottom-up rows, matching the loop below that writes the last row
    // first.
    put_u32(out, static_cast<std::uint32_t>(picture.height()));  // bottom-up
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint16_t>(bits));
    put_u32(out, alpha ? kCompressionBitfields : kCompressionNone);
    put_u32(out, static_cast<std::uint32_t>(pixel_bytes));
    put_u32(out, static_cast<std::uint32_t>(source.x_pixels_per_metre));
    put_u32(out, static_cast<std::uint32_t>(source.y_pixels_per_metre));
    // Palette count and important-colour count are both zero, since no palette is written.
    put_u32(out, 0);
    put_u32(out, 0);
    if (alpha) {
        put_u32(out, 0x00FF0000);
        put_u32(out, 0x0000FF00);
        put_u32(out, 0x000000FF);
        put_u32(out, 0xFF000000);
        put_u32(out, 0x73524742);             // "sRGB" colour space
        out.resize(out.size() + 36 + 12, 0);  // end points and gamma, unused for sRGB
    }
    const int channels = picture.channels();
    for (int y = picture.height() - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.pixels().data() + static_cast<std::size_t>(y) * picture.width() * channels;
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* px = row + x * channels;
            out.push_back(px[2]);
            out.push_back(px[1]);
            out.push_back(px[0]);
            if (bits == 32)
                out.push_back(alpha ? px[3] : 0);
        }
        // Zero-pads each row to its stride.
        out.resize(start + stride, 0);
    }
    return out;
}

// An icon's transparency mask: one bit a pixel, rows padded to four bytes,
// stored bottom-up right after the colour rows.
std::size_t icon_mask_stride(int width)
{
    // One bit per pixel, padded to 4 bytes: width 20 gives 4 bytes, width 33 gives 8.
    return ((static_cast<std::size_t>(width) + 31) / 32) * 4;
}

bool has_icon_mask(Bytes dib, const BmpLayout& layout)
{
    // read_layout already proved the colour rows fit, so the subtraction below cannot wrap.
    const std::size_t colour_end = layout.pixel_offset + layout.stride * static_cast<std::size_t>(layout.height);
    return (dib.size() - colour_end) / icon_mask_stride(layout.width) >= static_cast<std::size_t>(layout.height);
}

// A bitmap whose colours carry alpha needs no mask: its alpha already says
// what the mask would, and viewers then do not read the mask at all.
BmpLayout read_icon_layout(Bytes dib, const Limits& limits)
{
    // A missing mask is accepted only when the colours carry alpha.
    const BmpLayout layout = read_layout(dib, limits, Container::Icon);
    if (!has_icon_mask(dib, layout) && !uses_alpha(dib, layout))
        throw ConversionError("truncated icon bitmap (transparency mask missing)");
    return layout;
}

}  // namespace

// Runs the same checks as decode_icon_bitmap, so a size returned here means the decode will find
// its rows.
Size icon_bitmap_size(Bytes dib, const Limits& limits)
{
    const BmpLayout layout = read_icon_layout(dib, limits);
    return {layout.width, layout.height};
}

IconBitmap decode_icon_bitmap(Bytes dib, const Limits& limits)
{
    const BmpLayout layout = read_icon_layout(dib, limits);
    const bool alpha = uses_alpha(dib, layout);
    // The mask starts where the colour rows end; icons are never top-down, so its rows run
    // bottom-up.
    const std::size_t mask_start = layout.pixel_offset + layout.stride * static_cast<std::size_t>(layout.height);
    const std::size_t mask_stride = icon_mask_stride(layout.width);

    IconBitmap bitmap{.size = {layout.width, layout.height}, .rgba = {}, .transparent = false};
    bitmap.rgba.resize(static_cast<std::size_t>(layout.width) * layout.height * 4);
    // Sized for four channels so it holds either the RGB or the RGBA form from decode_row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width) * 4);
    for (int y = 0; y < layout.height; ++y) {
        decode_row(row_at(dib, layout, y), layout, alpha, row.data());
        // Read only without alpha: with it, the mask may be missing.
        const std::uint8_t* mask =
            alpha ? nullptr : dib.data() + mask_start + mask_stride * static_cast<std::size_t>(layout.height - 1 - y);
        std::uint8_t* out = bitmap.rgba.data() + static_cast<std::size_t>(y) * layout.width * 4;
        for (int x = 0; x < layout.width; ++x) {
            const std::uint8_t* px = row.data() + x * (alpha ? 4 : 3);
            std::uint8_t* o = out + x * 4;
            // A set mask bit (most significant bit first) gives alpha 0, a clear one 255; with
            // colour alpha the mask is ignored.
            o[3] = alpha ? px[3] : (((mask[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0 : 255);
            o[2] = px[2];
            o[1] = px[1];
            o[0] = px[0];
            bitmap.transparent = bitmap.transparent || o[3] != 255;
        }
    }
    return bitmap;
}

std::vector<std::uint8_t> encode_icon_bitmap(const std::uint8_t* rgba, Size size)
{
    const std::size_t stride = static_cast<std::size_t>(size.width) * 4;
    const std::size_t mask_stride = icon_mask_stride(size.width);
    // Each row takes 4 bytes a pixel plus the mask row: width 20 gives 80 + 4 = 84 bytes.
    const std::size_t pixel_bytes = (stride + mask_stride) * size.height;
    std::vector<std::uint8_t> out;
    out.reserve(kInfoHeaderSize + pixel_bytes);
    put_u32(out, kInfoHeaderSize);
    put_u32(out, static_cast<std::uint32_t>(size.width));
    // Doubled because the header's height counts the mask rows too, as read_layout halves it.
    put_u32(out, static_cast<std::uint32_t>(size.height) * 2);  // colour rows and mask rows
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, kCompressionNone);
    put_u32(out, static_cast<std::uint32_t>(pixel_bytes));
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    // Colour rows go bottom-up as BGRA; 4-byte pixels need no row padding.
    for (int y = size.height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgba + stride * y;
        for (int x = 0; x < size.width; ++x) {
            const std::uint8_t* px = row + x * 4;
            // Fully transparent pixels are black, so the mask alone draws them right.
            const bool clear = px[3] == 0;
            out.push_back(clear ? 0 : px[2]);
            out.push_back(clear ? 0 : px[1]);
            out.push_back(clear ? 0 : px[0]);
            out.push_back(px[3]);
        }
    }
    // The mask sets a bit, most significant first, for every pixel whose alpha is zero, bottom-up
    // like the colour rows.
    for (int y = size.height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgba + stride * y;
        const std::size_t start = out.size();
        out.resize(start + mask_stride, 0);
        for (int x = 0; x < size.width; ++x)
            if (row[x * 4 + 3] == 0)
                out[start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

namespace {

// Gives back the pages of rows already decoded, a few megabytes at a time.
class ReadRows {
public:
    // Steps of about 16 MiB of rows, never fewer than one row: a stride of 4000 bytes gives 4194
    // rows.
    ReadRows(Bytes data, const BmpLayout& layout) : data_(data), layout_(layout)
    {
        rows_a_step_ = static_cast<int>(std::max<std::size_t>(1, kReleaseStepBytes / layout.stride));
    }
    // Called after each decoded row with the count decoded so far. Acts only for inputs of at
    // least kReleaseInputsFrom bytes, at each multiple of the step and at the last row. Top-down
    // rows are consumed from the start of the pixel data, bottom-up ones from its end, so the
    // range handed to release_input_pages grows from that side; released_ keeps the bytes already
    // handed over.
    void done(int rows)
    {
        if (data_.size() < kReleaseInputsFrom || (rows % rows_a_step_ != 0 && rows != layout_.height))
            return;
        const std::size_t start = layout_.pixel_offset;
        const std::size_t span = layout_.stride * static_cast<std::size_t>(rows);
        const std::size_t all = layout_.stride * static_cast<std::size_t>(layout_.height);
        if (layout_.top_down)
            release_input_pages(data_, start + released_, start + span);
        else
            release_input_pages(data_, start + all - span, start + all - released_);
        released_ = span;
    }

private:
    static constexpr std::size_t kReleaseStepBytes = std::size_t{16} << 20;
    Bytes data_;
    // A reference: a ReadRows must not outlive the layout it was built from.
    const BmpLayout& layout_;
    int rows_a_step_ = 1;
    std::size_t released_ = 0;
};

// A row of palette indices into RGB.
void expand_indices(const std::uint8_t* indices, const BmpLayout& layout, std::uint8_t* out)
{
    // Indices past the palette take its last entry, as decode_row does.
    const std::size_t last = layout.palette.size() - 1;
    for (int x = 0; x < layout.width; ++x) {
        const auto& colour = layout.palette[std::min<std::size_t>(indices[x], last)];
        std::copy(colour.begin(), colour.end(), out + x * 3);
    }
}

}  // namespace

ShrinkResult shrink_bmp(Bytes data, ScalePercents percents, const Limits& limits)
{
    const BmpLayout layout = read_layout(data, limits);
    const Size source{layout.width, layout.height};
    const Size target = scaled_size(source, percents);
    const bool alpha = uses_alpha(data, layout);
    const int channels = alpha ? 4 : 3;
    // Per source row: one decoded row plus one byte a pixel of run-length indices.
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(source.width) * (channels + 1);
    // The shrunk pixels, then the file written from them.
    const std::uint64_t result_bytes = static_cast<std::uint64_t>(target.width) * target.height * channels * 2;
    // The run-length row index and the shrunk result are counted only when they will exist.
    check_memory_need(row_bytes + (layout.run_length ? RleRows::index_bytes(source.height) : 0) +
                          (target == source ? 0 : result_bytes),
                      limits);

    std::optional<RleRows> runs;
    // Built before the unchanged early return, so a run-length picture reaches RleRows even when
    // its size stays.
    if (layout.run_length)
        runs.emplace(data.subspan(layout.pixel_offset), layout.width, layout.height, layout.bits, limits);
    if (target == source)
        return {.unchanged = true, .bytes = {}};

    // Mitchell filtering when alpha is kept, Lanczos3 otherwise.
    Resizer<std::uint8_t> resizer(source.width, source.height, target.width, target.height, channels, alpha,
                                  alpha ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(source.width) * channels);
    std::vector<std::uint8_t> indices(runs ? static_cast<std::size_t>(source.width) : 0);
    ReadRows read_rows{data, layout};
    for (int y = 0; y < source.height; ++y) {
        if (runs) {
            // Rows are pushed top to bottom, so bottom-up pictures ask RleRows for the mirrored
            // stored row.
            runs->decode(layout.top_down ? y : layout.height - 1 - y, indices.data());
            expand_indices(indices.data(), layout, row.data());
        } else {
            decode_row(row_at(data, layout, y), layout, alpha, row.data());
            // Only uncompressed rows sit at fixed places in data, so only they are handed back
            // through ReadRows.
            read_rows.done(y + 1);
        }
        resizer.push_row(row.data());
    }
    return {.unchanged = false, .bytes = encode(resizer, layout, alpha)};
}

}  // namespace pictograve::convert
