// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/png_row_filter.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pictograve::convert {
namespace {

// A picture's unfiltered rows, packed as a PNG stores them. `stride` counts the bytes of one row
// without its filter byte, rounded up to whole bytes; for example, 2-bit palette at width 37 gives
// (37·1·2+7)/8 = 10.
struct Rows {
    int width = 0;
    int height = 0;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    int channels = 3;
    std::vector<std::uint8_t> bytes;  // in the file's byte order
    std::size_t stride() const { return (static_cast<std::size_t>(width) * channels * depth + 7) / 8; }
};

// Rows whose kind changes every few rows, so that every filter wins somewhere:
// noise, a copy of the row above, ramps across, and a smooth surface.
Rows make_rows(int width, int height, int colour_type, int depth, int channels, unsigned seed)
{
    Rows rows{width, height, colour_type, depth, channels, {}};
    const std::size_t stride = rows.stride();
    rows.bytes.resize(stride * height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.bytes.data() + stride * y;
        // Each kind lasts three rows, and the five kinds repeat every fifteen rows, so pictures of
        // 30 or more rows meet every kind twice.
        const int kind = (y / 3) % 5;
        for (std::size_t i = 0; i < stride; ++i) {
            const int x = static_cast<int>(i);
            switch (kind) {
            case 0: row[i] = static_cast<std::uint8_t>(random()); break;
            // Copies the byte directly above, so the whole row repeats the previous one.
            case 1: row[i] = y > 0 ? row[i - stride] : static_cast<std::uint8_t>(x); break;
            // The uint8 cast wraps the ramp modulo 256.
            case 2: row[i] = static_cast<std::uint8_t>(x * 3 + y); break;
            case 3: row[i] = static_cast<std::uint8_t>((x * x) / 40 + y * 5 + (random() % 3)); break;
            default: row[i] = static_cast<std::uint8_t>((x + y) * (x - y) / 16 + (random() % 5)); break;
            }
        }
    }
    return rows;
}

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, so each write
// from libpng is appended to it.
void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Writing goes to memory, so there is nothing to flush.
void flush_nothing(png_structp) {}

// The rows as libpng's writer filters them by default: its image data,
// inflated.
std::vector<std::uint8_t> filtered_by_libpng(const Rows& rows)
{
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps back here on any error; the empty result then also fails the comparison with
    // the rows filtered here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed";
        return {};
    }
    png_set_write_fn(png, &file, append_bytes, flush_nothing);
    png_set_IHDR(png, info, rows.width, rows.height, rows.depth, rows.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // A palette picture must have a PLTE chunk; it lists 1 << depth black entries, e.g. 4 for
    // 2-bit.
    std::vector<png_color> palette(256);
    if (rows.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), 1 << rows.depth);
    png_write_info(png, info);
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, rows.bytes.data() + rows.stride() * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    std::vector<std::uint8_t> compressed;
    // Walks the chunks after the 8-byte signature. Each chunk holds 4 bytes of length, 4 of type,
    // its data and a 4-byte checksum, hence 12 + length. All IDAT data is joined into one zlib
    // stream.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0)
            compressed.insert(compressed.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    // The stream inflates to one filter byte plus one stride per row, so this buffer fits it
    // exactly.
    std::vector<std::uint8_t> inflated((rows.stride() + 1) * rows.height);
    uLongf inflated_size = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &inflated_size, compressed.data(), compressed.size()), Z_OK);
    inflated.resize(inflated_size);
    return inflated;
}

std::vector<std::uint8_t> filtered_here(const Rows& rows)
{
    // The filters' look-back distance in bytes is at least one, even below 8 bits per pixel:
    // 16-bit RGBA gives 8, and 2-bit palette gives 0, raised to 1.
    const int pixel_bytes = std::max(1, rows.channels * rows.depth / 8);
    PngRowFilter filter(
        rows.stride(), pixel_bytes,
        png_filters_for(rows.width, rows.height, rows.depth, rows.colour_type == PNG_COLOR_TYPE_PALETTE));
    std::vector<std::uint8_t> out;
    for (int y = 0; y < rows.height; ++y) {
        // Each row is written into the buffer the filter hands out before it is filtered. The
        // result starts with the row's filter-type byte, as libpng's inflated data does.
        std::memcpy(filter.next_row(), rows.bytes.data() + rows.stride() * y, rows.stride());
        const auto filtered = filter.filter_row();
        out.insert(out.end(), filtered.begin(), filtered.end());
    }
    return out;
}

// The filtered rows are libpng's own, byte for byte: the same filter chosen
// for each row and applied the same way, so the pictures decode to the same
// pixels and compress as libpng's did.
TEST(PngRowFilter, FiltersRowsAsLibpngDoes)
{
    struct Case {
        const char* name;
        int width, height, colour_type, depth, channels;
    };
    // The cases cover every colour type and depth, single rows, columns and pixels where
    // neighbours are missing, and a 70000-wide 16-bit RGBA row of 560000 bytes.
    const Case cases[] = {
        {"grey 8-bit", 61, 40, PNG_COLOR_TYPE_GRAY, 8, 1},
        {"grey+alpha 8-bit", 33, 30, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
        {"RGB 8-bit", 47, 45, PNG_COLOR_TYPE_RGB, 8, 3},
        {"RGBA 8-bit", 50, 45, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
        {"grey 16-bit", 29, 30, PNG_COLOR_TYPE_GRAY, 16, 1},
        {"RGB 16-bit", 31, 30, PNG_COLOR_TYPE_RGB, 16, 3},
        {"RGBA 16-bit", 40, 45, PNG_COLOR_TYPE_RGB_ALPHA, 16, 4},
        {"one row", 70, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
        {"one column", 1, 60, PNG_COLOR_TYPE_RGB, 16, 3},
        {"one pixel", 1, 1, PNG_COLOR_TYPE_GRAY, 8, 1},
        {"palette 8-bit", 37, 20, PNG_COLOR_TYPE_PALETTE, 8, 1},
        {"palette 2-bit", 37, 20, PNG_COLOR_TYPE_PALETTE, 2, 1},
        {"wide RGBA 16-bit", 70000, 6, PNG_COLOR_TYPE_RGB_ALPHA, 16, 4},
    };
    std::set<std::uint8_t> filters_seen;
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u}) {
            const Rows rows = make_rows(c.width, c.height, c.colour_type, c.depth, c.channels, seed);
            const std::vector<std::uint8_t> ours = filtered_here(rows);
            EXPECT_TRUE(ours == filtered_by_libpng(rows)) << c.name << ", seed " << seed;
            // Stepping by stride + 1 lands on each row's filter-type byte.
            for (std::size_t at = 0; at < ours.size(); at += rows.stride() + 1)
                filters_seen.insert(ours[at]);
        }
    }
    // Across all cases, each of the five filter types must have been chosen at least once, so the
    // match is shown for every filter and not just one.
    EXPECT_EQ(filters_seen, (std::set<std::uint8_t>{0, 1, 2, 3, 4})) << "every filter type is tried";
}

}  // namespace
}  // namespace pictograve::convert
