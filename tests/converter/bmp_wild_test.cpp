// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// BMPs as painters write them (run-length coded, with deltas and early ends of
// lines and bitmap) and as hostile hands do (runs past the picture, sides and
// memory past the limits).
#include "basics/conversion_error.h"
#include "formats/bmp_rle.h"
#include "picture_fixtures.h"
#include "pixels/resizer.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

namespace pictograve::convert::testing {
namespace {

// Appends the lowest `bytes` bytes of `value`, least significant first, as BMP headers store
// numbers; put_le(out, 0x0102, 2) appends 0x02 and then 0x01.
void put_le(ByteVector& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

using Colour = std::array<std::uint8_t, 3>;
// Index 0 is the background that skipped pixels take.
const std::vector<Colour> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A BMP file around pixel data: `compression` 0 plain, 1 RLE8, 2 RLE4.
ByteVector bmp_file(int width, int height, int bits, std::uint32_t compression, const ByteVector& pixels)
{
    // Depths of 8 bits or fewer carry all five kPalette entries at four bytes each, which is 20
    // bytes; deeper pictures carry no palette.
    const std::size_t palette_bytes = bits <= 8 ? kPalette.size() * 4 : 0;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the palette.
    // That puts it at 74 for indexed pictures and at 54 otherwise.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + 40 + palette_bytes);
    ByteVector out = {'B', 'M'};
    // The total file size is the pixel offset plus the pixel bytes.
    put_le(out, static_cast<std::uint32_t>(offset + pixels.size()), 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    put_le(out, 40, 4);
    put_le(out, static_cast<std::uint32_t>(width), 4);
    // A positive height, as written here, means rows are stored bottom-up. That is why
    // painted_indices and shown_rgb treat the first stored row as the bottom one.
    put_le(out, static_cast<std::uint32_t>(height), 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(bits), 2);
    put_le(out, compression, 4);
    // The size of the pixel data in bytes, written whatever the compression is.
    put_le(out, static_cast<std::uint32_t>(pixels.size()), 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    // Colours used: the five palette entries for indexed pictures and 0 otherwise, so even a 1-bit
    // header lists five.
    put_le(out, bits <= 8 ? static_cast<std::uint32_t>(kPalette.size()) : 0, 4);
    put_le(out, 0, 4);
    // Each palette entry is written as blue, green, red and then a zero reserved byte.
    for (std::size_t i = 0; bits <= 8 && i < kPalette.size(); ++i) {
        const Colour& c = kPalette[i];
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    }
    // Nothing here pads rows, so plain (compression 0) pixel data must already be laid out with
    // each row padded.
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Palette indices in stored order (first row of the stream first).
using Indices = std::vector<std::vector<std::uint8_t>>;

// Codes `rows` as a painter would: repeats as runs (in 4 bits also two
// alternating indices), mixed stretches as they are, and every stretch of
// index 0 as a skip: a delta, an end of line, or the end of the bitmap.
// `escapes` collects the codes used after a zero byte (0, 1, 2, or the count
// of a stretch stored as it is).
ByteVector rle_code(const Indices& rows, int bits, std::set<int>& escapes)
{
    // `rows` must be non-empty and all rows must have the same width, since the width is taken
    // from rows[0].
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    const auto at = [&](int x, int y) { return rows[y][x]; };
    // In 8 bits a code byte holds one index and in 4 bits it holds two, with `a` in the high
    // nibble; pack(1, 3) gives 0x13 in 4 bits.
    const auto pack = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(bits == 8 ? a : (a << 4) | b);
    };
    ByteVector out;
    // (x, y) is the next pixel to code, and y counts stored rows from the first.
    int x = 0;
    int y = 0;
    while (y < height) {
        // A finished row ends with an end of line (0, 0), which moves to column 0 of the next row.
        // After the last row the loop stops and the end of the bitmap follows at the bottom.
        if (x == width) {
            escapes.insert(0);
            out.insert(out.end(), {0, 0});
            x = 0;
            ++y;
            continue;
        }
        // Pixels of index 0 are never coded as runs. They are skipped, so the decoder must fill
        // them with the background.
        if (at(x, y) == 0) {
            int end_x = x;
            int end_y = y;
            // Walks row by row to the next non-zero pixel, which ends up at (end_x, end_y), or
            // stops past the last row.
            while (end_y < height && at(end_x, end_y) == 0) {
                if (++end_x == width) {
                    end_x = 0;
                    ++end_y;
                }
            }
            // Only zeros remain, so the end of the bitmap leaves the rest of the picture to the
            // background.
            if (end_y == height) {
                escapes.insert(1);
                out.insert(out.end(), {0, 1});
                return out;
            }
            // Records the escape of the branch taken below: 2 for a delta and 0 for an end of
            // line.
            escapes.insert(end_y == y || end_x >= x ? 2 : 0);
            // On the same row a delta moves right by the gap. Zeros from x 20 to 27 give 0, 2, 8,
            // 0.
            if (end_y == y) {
                out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(end_x - x), 0});
                x = end_x;
            } else if (end_x >= x) {
                out.insert(out.end(),
                           {0, 2, static_cast<std::uint8_t>(end_x - x), static_cast<std::uint8_t>(end_y - y)});
                x = end_x;
                y = end_y;
            } else {
                out.insert(out.end(), {0, 0});
                x = 0;
                ++y;
            }
            continue;
        }
        // Counts pixels from x that stay in the row, are non-zero and satisfy `same`, up to 255,
        // the largest count one byte holds.
        const auto run_while = [&](auto&& same) {
            int n = 0;
            while (x + n < width && n < 255 && at(x + n, y) != 0 && same(n))
                ++n;
            return n;
        };
        const std::uint8_t first = at(x, y);
        const int repeats = run_while([&](int n) { return at(x + n, y) == first; });
        // Two alternating indices can only be coded in 4 bits, where one byte holds two. Using n %
        // 2 compares each pixel with the first or second pixel of the stretch, so any two non-zero
        // pixels already count as 2.
        const int alternating =
            bits == 4 && x + 1 < width ? run_while([&](int n) { return at(x + n, y) == at(x + n % 2, y); }) : 0;
        // The length of the stretch in which no pixel equals its left neighbour.
        const int mixed = run_while([&](int n) { return n == 0 || at(x + n, y) != at(x + n - 1, y); });
        // Two or more repeats become a run. A single pixel also becomes a run of one unless an
        // alternating run of 4 or a mixed stretch of 3 starts here, because absolute counts 0 to 2
        // would read as escapes. Indices 1, 2, 2 give mixed 2 and a run of one 1.
        if (repeats >= 2 || (alternating < 4 && mixed < 3)) {
            out.insert(out.end(), {static_cast<std::uint8_t>(repeats), pack(first, first)});
            x += repeats;
        } else if (alternating >= 4) {
            out.insert(out.end(), {static_cast<std::uint8_t>(alternating), pack(first, at(x + 1, y))});
            x += alternating;
        } else {
            // Absolute mode writes 0, then the count (always at least 3 here), then the indices.
            escapes.insert(mixed);
            out.insert(out.end(), {0, static_cast<std::uint8_t>(mixed)});
            const std::size_t start = out.size();
            for (int i = 0; i < mixed; i += bits == 8 ? 1 : 2)
                out.push_back(pack(at(x + i, y), i + 1 < mixed ? at(x + i + 1, y) : 0));
            // The stored indices must fill an even number of bytes, so an odd count gets a zero
            // pad. Three 8-bit indices take four bytes.
            if ((out.size() - start) % 2 != 0)
                out.push_back(0);
            x += mixed;
        }
    }
    // Reached only after the last row's end of line, so the stream ends with an end of line
    // followed by the end of the bitmap.
    escapes.insert(1);
    out.insert(out.end(), {0, 1});
    return out;
}

constexpr int kWidth = 64;
constexpr int kHeight = 40;

// Quadrants of indices 1 to 4, stretches of three cycling indices, one of two
// alternating ones, a mixed stretch of just three, and stretches of index 0 that the coder turns into a delta
// down two rows, an end of line then a delta, a delta along a row, an end of
// line, and the end of the bitmap three rows early.
Indices painted_indices()
{
    // Every pixel first gets its quadrant index, and the loops below overwrite stretches of it.
    Indices rows(kHeight, std::vector<std::uint8_t>(kWidth));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Stored rows from kHeight / 2 upward form the upper half of the shown picture. They
            // hold indices 1 and 2 (red and green), and the rows below hold 3 and 4 (blue and
            // white).
            const bool top = y >= kHeight / 2;  // stored bottom-up
            rows[y][x] = static_cast<std::uint8_t>((top ? 1 : 3) + (x >= kWidth / 2 ? 1 : 0));
        }
    }
    // Rows 4 to 7 cycle 3, 1, 2 from x 8, which gives absolute stretches longer than three. Rows
    // 30 to 32 alternate 2 and 4, which 4 bits codes as an alternating run and 8 bits stores as it
    // is.
    for (int x = 8; x < 40; ++x) {
        for (int y = 4; y < 8; ++y)
            rows[y][x] = static_cast<std::uint8_t>(1 + x % 3);
        for (int y = 30; y < 33; ++y)
            rows[y][x] = x % 2 == 0 ? 2 : 4;
    }
    // Row 20 at x 50 to 53 becomes 1, 3, 1, 1 inside a quadrant of 2. The 1, 3, 1 part is a mixed
    // stretch of exactly three, stored as absolute with escape 3.
    for (const int x : {50, 51, 52, 53})
        rows[20][x] = x == 51 ? 3 : 1;
    // Zeroes pixels from (x, y) up to but not including (end_x, end_y), walking row by row.
    const auto clear = [&](int x, int y, int end_x, int end_y) {
        while (y < end_y || (y == end_y && x < end_x)) {
            rows[y][x] = 0;
            if (++x == kWidth) {
                x = 0;
                ++y;
            }
        }
    };
    // The coder turns these clears into 0, 2, 10, 2; an end of line then 0, 2, 5, 1; 0, 2, 8, 0; a
    // lone end of line after x 50 of row 27; and the end of the bitmap at the start of stored row
    // 37.
    clear(40, 10, 50, 12);
    clear(30, 15, 5, 17);
    clear(20, 25, 28, 25);
    clear(50, 27, 0, 28);
    clear(0, kHeight - 3, 0, kHeight);
    return rows;
}

// The picture those indices show, top row first, as RGB.
std::vector<std::uint8_t> shown_rgb(const Indices& rows)
{
    std::vector<std::uint8_t> rgb;
    // Stored rows run bottom-up, so walking them in reverse yields the top row first. Each index
    // is replaced by its palette colour, which turns skipped pixels black.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        for (const std::uint8_t index : *row)
            rgb.insert(rgb.end(), kPalette[index].begin(), kPalette[index].end());
    return rgb;
}

class RunLengthBmpTest : public ::testing::TestWithParam<int> {};

TEST_P(RunLengthBmpTest, ShrinksLikeAnExactResizeOfTheDecodedPicture)
{
    // 8 bits is coded as compression 1 and 4 bits as compression 2.
    const int bits = GetParam();
    const Indices rows = painted_indices();
    std::set<int> escapes;
    const ByteVector coded = rle_code(rows, bits, escapes);
    // Confirms that the coded stream really contains every escape kind, so the decoding below
    // exercises each of them.
    for (const int code : {0, 1, 2})  // end of line, end of bitmap, delta
        EXPECT_TRUE(escapes.contains(code)) << code;
    EXPECT_TRUE(escapes.contains(3)) << "a stretch of three stored as it is";
    EXPECT_TRUE(escapes.upper_bound(3) != escapes.end()) << "a longer stretch stored as it is";
    const ByteVector bmp = bmp_file(kWidth, kHeight, bits, bits == 8 ? 1 : 2, coded);

    // At 100% the file is expected back unchanged.
    EXPECT_TRUE(shrink_picture(bmp, {100, 100}).unchanged);
    const int target_width = scaled_side(kWidth, 45);
    const int target_height = scaled_side(kHeight, 30);
    const ShrinkResult result = shrink_picture(bmp, {45, 30});
    const PictureFacts facts = inspect(result.bytes);
    ASSERT_EQ(facts.format, "bmp");
    EXPECT_EQ(facts.bit_depth, 24);
    ASSERT_EQ(facts.width, target_width);
    ASSERT_EQ(facts.height, target_height);

    // The reference is the same resize applied to the picture the indices show. Any difference
    // must therefore come from decoding, which is why `worst` has to be exactly 0.
    const std::vector<std::uint8_t> expected =
        resize_pixels(shown_rgb(rows).data(), kWidth, kHeight, target_width, target_height, 3, false);
    int worst = 0;
    // The result has four bytes per pixel and the reference has three; only the colour channels
    // are compared.
    for (int i = 0; i < target_width * target_height; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(facts.first_frame.rgba[i * 4 + c] - expected[i * 3 + c]));
    EXPECT_EQ(worst, 0);
}

INSTANTIATE_TEST_SUITE_P(Bits, RunLengthBmpTest, ::testing::Values(8, 4));

// One stream for RleRows, paired either with the indices each stored row must decode to or with
// the exact message it must fail with. An empty `failure` means success.
struct RleCase {
    std::string name;
    int width;
    int height;
    int bits;
    ByteVector stream;
    Indices decoded;      // stored order
    std::string failure;  // instead of `decoded`
};

// Makes gtest print a case by its name alone.
void PrintTo(const RleCase& c, std::ostream* out)
{
    *out << c.name;
}

class RleRowsTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleRowsTest, DecodesEachRowOrRefusesTheStream)
{
    const RleCase& c = GetParam();
    std::string failure;
    try {
        // Uses the default Limits. A ConversionError from this constructor or from any decode call
        // lands in the same catch.
        const RleRows rows(c.stream, c.width, c.height, c.bits, Limits{});
        // Rows in the order a shrink asks for them: last stored first.
        for (int y = c.height - 1; y >= 0; --y) {
            // Filled with 0xEE so that any pixel decode leaves unwritten shows up as a mismatch;
            // skipped pixels must come back as 0.
            std::vector<std::uint8_t> indices(c.width, 0xEE);
            rows.decode(y, indices.data());
            EXPECT_EQ(indices, c.decoded.at(y)) << "row " << y;
        }
    } catch (const ConversionError& error) {
        failure = error.what();
    }
    // When c.failure is empty, this asserts that nothing was thrown.
    EXPECT_EQ(failure, c.failure);
}

const std::string kPastRow = "damaged BMP data (run past the end of a row)";
const std::string kTruncated = "truncated BMP data";

// In runs_and_padded_absolute, 3, 5 and 1, 6 give row 0 as 5, 5, 5, 6 and 0, 0 ends it. Then 0, 3
// stores 7, 8, 9 plus one pad byte, 1, 10 completes row 1, and 0, 1 ends the bitmap. In
// delta_down_a_row, 0, 2, 1, 1 jumps from (2, 0) to (3, 1), leaving the five pixels between as 0.
// last_row_without_end_of_bitmap stops after the last row's end of line and counts as complete.
// ends_before_last_row stops before row 1 and counts as truncated.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleRowsTest,
    ::testing::Values(
        RleCase{"runs_and_padded_absolute",
                4,
                2,
                8,
                {3, 5, 1, 6, 0, 0, 0, 3, 7, 8, 9, 0, 1, 10, 0, 1},
                {{5, 5, 5, 6}, {7, 8, 9, 10}},
                ""},
        RleCase{"delta_down_a_row", 4, 2, 8, {2, 5, 0, 2, 1, 1, 1, 6, 0, 1}, {{5, 5, 0, 0}, {0, 0, 0, 6}}, ""},
        RleCase{"delta_along_a_row", 4, 2, 8, {1, 5, 0, 2, 2, 0, 1, 6, 0, 0, 0, 1}, {{5, 0, 0, 6}, {0, 0, 0, 0}}, ""},
        RleCase{"delta_over_whole_rows",
                2,
                4,
                8,
                {1, 5, 0, 0, 0, 2, 0, 2, 2, 6, 0, 1},
                {{5, 0}, {0, 0}, {0, 0}, {6, 6}},
                ""},
        RleCase{"early_end_of_line_and_bitmap",
                4,
                3,
                8,
                {1, 5, 0, 0, 0, 1},
                {{5, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                ""},
        RleCase{"last_row_without_end_of_bitmap", 4, 2, 8, {4, 5, 0, 0, 4, 6, 0, 0}, {{5, 5, 5, 5}, {6, 6, 6, 6}}, ""},
        RleCase{"four_bit_alternating_run", 5, 1, 4, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}, ""},
        RleCase{"four_bit_absolute_odd_count", 5, 1, 4, {0, 5, 0x34, 0x56, 0x70, 0, 0, 1}, {{3, 4, 5, 6, 7}}, ""},
        RleCase{"run_past_row", 4, 2, 8, {5, 1, 0, 1}, {}, kPastRow},
        RleCase{"run_past_row_after_delta", 4, 2, 8, {0, 2, 3, 0, 2, 1}, {}, kPastRow},
        RleCase{"absolute_past_row", 4, 1, 8, {0, 5, 1, 2, 3, 4, 5, 0}, {}, kPastRow},
        RleCase{"four_bit_run_past_row", 5, 1, 4, {6, 0x12}, {}, kPastRow},
        RleCase{"delta_past_right_edge", 4, 2, 8, {0, 2, 5, 0}, {}, "damaged BMP data (delta past the picture)"},
        RleCase{"delta_past_last_row", 4, 2, 8, {0, 2, 0, 3}, {}, "damaged BMP data (delta past the picture)"},
        RleCase{"pixels_after_last_row", 4, 1, 8, {4, 1, 0, 0, 1, 1}, {}, "damaged BMP data (run past the last row)"},
        RleCase{"cut_inside_code", 4, 1, 8, {4, 1, 0}, {}, kTruncated},
        RleCase{"cut_inside_delta", 4, 2, 8, {0, 2, 1}, {}, kTruncated},
        RleCase{"cut_inside_absolute", 4, 1, 8, {0, 4, 1, 2}, {}, kTruncated},
        RleCase{"ends_before_last_row", 4, 2, 8, {4, 1}, {}, kTruncated}),
    [](const ::testing::TestParamInfo<RleCase>& info) { return info.param.name; });

// One file built from headers, with the percents, a memory ceiling and the exact message expected;
// an empty message means the shrink must succeed.
struct RefusalCase {
    std::string name;
    std::function<ByteVector()> make;
    ScalePercents percents;
    std::uint64_t max_memory_bytes;
    std::string failure;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class BmpRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BmpRefusalTest, RefusesFromTheHeaders)
{
    const RefusalCase& c = GetParam();
    // Only the memory ceiling differs from the default limits.
    Limits limits;
    limits.max_memory_bytes = c.max_memory_bytes;
    std::string failure;
    try {
        shrink_picture(c.make(), c.percents, limits);
    } catch (const ConversionError& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, c.failure);
}

// A header only: the refusal must come before any pixel is looked for.
ByteVector one_bit_claiming(int width, int height)
{
    return bmp_file(width, height, 1, 0, {});
}

// In rows_and_result_over_ceiling, 4000 1-bit pixels fill 500 bytes per row, already a multiple of
// four. The comment's 16,000 + 48,000 = 64,000 bytes exceed the 50,000 ceiling but stay under the
// 70,000 of same_within_ceiling. The message shows both figures in whole megabytes.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefusalTest,
    ::testing::Values(
        RefusalCase{"one_bit_row_too_long",
                    [] { return one_bit_claiming(268435456, 1); },
                    {1, 1},
                    kDefaultMaxMemoryBytes,
                    "picture too large: 268435456x1 has a side longer than 4194304 pixels"},
        RefusalCase{"one_bit_strip_too_long",
                    [] { return one_bit_claiming(33554432, 8); },
                    {1, 1},
                    kDefaultMaxMemoryBytes,
                    "picture too large: 33554432x8 has a side longer than 4194304 pixels"},
        // A 16,000-byte row window and twice 2000x4 RGB for the result.
        RefusalCase{"rows_and_result_over_ceiling",
                    [] { return bmp_file(4000, 8, 1, 0, ByteVector(500 * 8)); },
                    {50, 50},
                    50'000,
                    "picture too large: converting it needs 1 MB, more than the 0 MB this converter allows"},
        RefusalCase{
            "same_within_ceiling", [] { return bmp_file(4000, 8, 1, 0, ByteVector(500 * 8)); }, {50, 50}, 70'000, ""},
        // Where each of 100,000 rows starts in a run-length stream.
        RefusalCase{"row_index_over_ceiling",
                    [] {
                        // The stream ends the bitmap at once, so the 2 MB asked for comes from the
                        // 100,000-row height and not from the two stream bytes.
                        return bmp_file(1, 100'000, 8, 1, {0, 1});
                    },
                    {100, 100},
                    1'000'000,
                    "picture too large: converting it needs 2 MB, more than the 0 MB this converter allows"},
        RefusalCase{"damaged_stream_at_full_size",
                    [] {
                        // The same stream as run_past_row is refused even at 100%, so a full-size
                        // request still reads the run-length stream.
                        return bmp_file(4, 2, 8, 1, {5, 1, 0, 1});
                    },
                    {100, 100},
                    kDefaultMaxMemoryBytes,
                    kPastRow},
        RefusalCase{"run_length_on_wrong_depth",
                    [] {
                        // Compression 1 declared on a 4-bit header is refused by name.
                        return bmp_file(4, 2, 4, 1, {4, 1, 0, 1});
                    },
                    {50, 50},
                    kDefaultMaxMemoryBytes,
                    "damaged BMP data (run-length coding of 4 bits)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
