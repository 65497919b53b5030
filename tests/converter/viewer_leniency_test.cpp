// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Slightly broken files that every viewer shows: GIFs without colours or with
// records viewers skip, and icon bitmaps whose alpha makes the mask needless.
#include "basics/conversion_error.h"
#include "picture_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pictograve::convert::testing {
namespace {

// Sixteen pixels a side, so shrinking to 50 percent both ways must give a width of 8.
constexpr int kSide = 16;

// make_gif's layout: the 13-byte header, a table of eight colours, then a
// graphic control extension before each frame.
constexpr std::size_t kGlobalTableEnd = 13 + 8 * 3;
// The first frame starts after the eight bytes of that graphic control extension, so bytes
// inserted here sit between the extension and the image descriptor it applies to.
constexpr std::size_t kFirstFrameAt = kGlobalTableEnd + 8;

// The reference GIF: one frame of the quadrants picture. Every case whose all_black is false must
// shrink to the same pixels as this one.
ByteVector plain_gif()
{
    return make_gif({quadrants(kSide, kSide, false)});
}

// Takes the GIF by value, so each case edits its own copy. at counts bytes from the start of the
// file: kGlobalTableEnd, 13 + 24 = 37, puts the new record right after the colour table.
ByteVector inserted(ByteVector gif, std::size_t at, const ByteVector& bytes)
{
    gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return gif;
}

ByteVector without_colour_table()
{
    ByteVector gif = plain_gif();
    // Clearing the top bit of the logical screen descriptor's packed byte marks the global table
    // as absent. The lower seven bits, size included, are kept, so only the flag says there is no
    // table.
    gif[10] &= 0x7F;
    // Removes the 24 table bytes at offsets 13 to 36, so the records that follow sit where a file
    // without a table puts them.
    gif.erase(gif.begin() + 13, gif.begin() + kGlobalTableEnd);
    return gif;
}

// One lenient input. name labels the test and the printout, and make builds fresh bytes each time
// the case runs.
struct GifCase {
    std::string name;
    std::function<ByteVector()> make;
    bool all_black = false;  // shown with the default colours, else as plain_gif() is
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const GifCase& c, std::ostream* out)
{
    *out << c.name;
}

class GifLeniencyTest : public ::testing::TestWithParam<GifCase> {};

// Each case is shrunk to 50 percent both ways and must still decode as a single GIF frame 8 pixels
// wide.
TEST_P(GifLeniencyTest, ShrinksWhatViewersShow)
{
    const GifCase& c = GetParam();
    // inspect decodes the output, so the checks below look at what the converter wrote, not merely
    // at whether it ran.
    const PictureFacts facts = inspect(shrink_picture(c.make(), {50, 50}).bytes);
    ASSERT_EQ(facts.format, "gif");
    EXPECT_EQ(facts.width, kSide / 2);
    EXPECT_EQ(facts.frames, 1);
    if (c.all_black) {
        // Walks the RGBA bytes four at a time. On a mismatch the streamed i / 4 names the pixel;
        // for example, i = 40 is pixel 10.
        for (std::size_t i = 0; i < facts.first_frame.rgba.size(); i += 4)
            ASSERT_EQ(std::vector<int>(facts.first_frame.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                       facts.first_frame.rgba.begin() + static_cast<std::ptrdiff_t>(i) + 4),
                      (std::vector<int>{0, 0, 0, 255}))
                << i / 4;
    } else {
        // Comparing with plain_gif() shrunk the same way shows that the extra records changed no
        // pixel, whatever resampling the shrink does.
        EXPECT_EQ(facts.first_frame.rgba, inspect(shrink_picture(plain_gif(), {50, 50}).bytes).first_frame.rgba);
    }
}

// Only the case without a colour table expects black. The others leave all_black false and must
// match the reference.
INSTANTIATE_TEST_SUITE_P(
    Records, GifLeniencyTest,
    ::testing::Values(GifCase{"no_colour_table_at_all", without_colour_table, true},
                      GifCase{"empty_comment",
                              [] {
                                  // An extension introducer, the comment label, and a zero-length
                                  // block straight away: a comment holding nothing.
                                  return inserted(plain_gif(), kGlobalTableEnd, {0x21, 0xFE, 0x00});
                              }},
                      GifCase{"application_extension_of_no_blocks",
                              [] {
                                  // An application extension that ends at once with its terminator
                                  // and carries no sub-blocks at all.
                                  return inserted(plain_gif(), kGlobalTableEnd, {0x21, 0xFF, 0x00});
                              }},
                      GifCase{"empty_comment_right_before_the_frame",
                              [] {
                                  // The same empty comment, placed between the graphic control
                                  // extension and the image descriptor.
                                  return inserted(plain_gif(), kFirstFrameAt, {0x21, 0xFE, 0x00});
                              }},
                      // The empty block ends the comment; the text after it is skipped
                      // byte by byte up to the next record, as viewers skip it.
                      GifCase{"comment_with_an_empty_block_inside",
                              [] {
                                  return inserted(plain_gif(), kGlobalTableEnd,
                                                  {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00, 0x03, 'd', 'e', 'f', 0x00});
                              }},
                      GifCase{"padding_between_records",
                              [] {
                                  // Three zero bytes where the next record's first byte should be,
                                  // between the graphic control extension and the frame.
                                  return inserted(plain_gif(), kFirstFrameAt, {0x00, 0x00, 0x00});
                              }},
                      GifCase{"unknown_extension",
                              [] {
                                  // An extension whose label the decoder does not know, with one
                                  // two-byte sub-block and then the terminator. The whole chain of
                                  // sub-blocks must be skipped.
                                  return inserted(plain_gif(), kGlobalTableEnd, {0x21, 0x99, 0x02, 1, 2, 0x00});
                              }},
                      GifCase{"plain_text_extension",
                              [] {
                                  // A plain text extension: a 12-byte header block of zeros, then
                                  // a two-byte text block holding "hi", then the terminator. The
                                  // test expects the pixels to stay those of plain_gif(), so the
                                  // text must not be drawn.
                                  ByteVector text = {0x21, 0x01, 12};
                                  text.insert(text.end(), 12, 0);
                                  text.insert(text.end(), {2, 'h', 'i', 0x00});
                                  return inserted(plain_gif(), kGlobalTableEnd, text);
                              }},
                      GifCase{"garbage_after_the_last_frame",
                              [] {
                                  ByteVector gif = plain_gif();
                                  // Inserted before the file's final byte, so the stray bytes
                                  // follow the last frame while the file still ends with that same
                                  // byte.
                                  gif.insert(gif.end() - 1, {0x07, 0x07, 0x07});
                                  return gif;
                              }}),
    [](const ::testing::TestParamInfo<GifCase>& info) { return info.param.name; });

// Zero bytes between records are skipped, but a file that runs out before any frame must still
// fail as truncated rather than be shrunk.
TEST(GifLeniency, RecordsThatDoNotEndAreStillTruncated)
{
    ByteVector gif = plain_gif();
    // Cuts the file right after the graphic control extension, before the image descriptor.
    gif.resize(kFirstFrameAt);
    // Two padding zeros the decoder skips; after them the data ends without any frame having been
    // found.
    gif.insert(gif.end(), {0x00, 0x00});
    try {
        shrink_picture(gif, {50, 50});
        FAIL() << "a GIF of no frames was shrunk";
    } catch (const ConversionError& error) {
        // rfind from position 0 is a starts-with test, so the message may carry more detail after
        // this prefix.
        EXPECT_EQ(std::string(error.what()).rfind("truncated GIF data", 0), 0u) << error.what();
    }
}

// Icon bitmaps of 32 bits whose mask is missing: the alpha says everything
// when it says anything.
enum class Mask { Whole, Missing, CutShort };

// Without `alpha`, the fourth byte of every pixel is zero: the colours carry
// no alpha and only the mask can tell what shows.
ByteVector icon_bitmap(bool alpha, Mask mask)
{
    ByteVector bitmap = make_icon_bitmap(quadrants(kSide, kSide, alpha), 32);
    // Pixel data starts after the 40-byte bitmap header. i steps by 4 from 43 through the 4 × 16 ×
    // 16 = 1024 pixel bytes and stops before 1064, so the mask after them is left alone. With
    // alpha the loop never runs.
    for (std::size_t i = 40 + 3; !alpha && i < 40 + std::size_t{4} * kSide * kSide; i += 4)
        bitmap[i] = 0;
    const std::size_t mask_bytes = 4 * kSide;  // one 4-byte row a line
    // Both cuts come off the end, where the mask lies. Missing removes all 64 mask bytes; CutShort
    // removes 32, half of the 16 rows.
    if (mask == Mask::Missing)
        bitmap.resize(bitmap.size() - mask_bytes);
    if (mask == Mask::CutShort)
        bitmap.resize(bitmap.size() - mask_bytes / 2);
    // Wraps the single bitmap in an icon file.
    return make_ico({bitmap});
}

// failure holds the exact error text the shrink must throw, or is empty when the shrink must
// succeed.
struct IconCase {
    std::string name;
    bool alpha;
    Mask mask;
    std::string failure;
};

void PrintTo(const IconCase& c, std::ostream* out)
{
    *out << c.name;
}

class IconMaskTest : public ::testing::TestWithParam<IconCase> {};

// Each bitmap is shrunk to 50 percent. Where it converts, the output must be a single 32-bit icon
// whose mask the inspector finds matching its alpha.
TEST_P(IconMaskTest, WritesTheMaskItselfWhereTheAlphaSaysEverything)
{
    const IconCase& c = GetParam();
    // Stays empty unless a ConversionError is caught, so the one comparison at the end checks both
    // a success and the exact wording of a refusal.
    std::string failure;
    try {
        const PictureFacts facts = inspect(shrink_picture(icon_bitmap(c.alpha, c.mask), {50, 50}).bytes);
        ASSERT_EQ(facts.icons.size(), 1u);
        const IconFacts& icon = facts.icons.front();
        EXPECT_EQ(icon.bit_depth, 32);
        EXPECT_TRUE(icon.mask_matches_alpha);
        // Samples at 15 percent across and down, inside the top-left quadrant, which must come out
        // opaque red within 3 per channel.
        const std::array<int, 4> red = colour_at(icon.picture, 0.15, 0.15);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(red[channel], (std::array<int, 4>{255, 0, 0, 255})[channel], 3) << channel;
        // An all-zero fourth byte must not read as fully transparent. Without alpha this corner
        // comes out opaque; with alpha it is clear.
        EXPECT_EQ(colour_at(icon.picture, 0.8, 0.8)[3], c.alpha ? 0 : 255);
    } catch (const ConversionError& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, c.failure);
}

// Only the case with neither alpha nor mask is refused. With alpha the mask may be missing or cut
// short, and without alpha a whole mask is enough.
INSTANTIATE_TEST_SUITE_P(Bitmaps, IconMaskTest,
                         ::testing::Values(IconCase{"alpha_and_mask", true, Mask::Whole, ""},
                                           IconCase{"alpha_without_mask", true, Mask::Missing, ""},
                                           IconCase{"alpha_and_mask_cut_short", true, Mask::CutShort, ""},
                                           IconCase{"no_alpha_and_mask", false, Mask::Whole, ""},
                                           IconCase{"no_alpha_without_mask", false, Mask::Missing,
                                                    "truncated icon bitmap (transparency mask missing)"}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
