// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which BMPs carry alpha: the mask a header gives (16 and 32 bits, any
// compression), never the fourth byte of a 32-bit picture whose header gives
// none, and never a channel that is zero everywhere.
#include "picture_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace pictograve::convert::testing {
namespace {

void put_le(ByteVector& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr int kWidth = 16;
constexpr int kHeight = 12;

struct Header {
    std::uint32_t size = 40;  // 40 for version 3, 108 and 124 for 4 and 5
    int bits = 32;
    std::uint32_t compression = 0;            // 0 none, 3 bit fields, 6 bit fields with alpha
    std::array<std::uint32_t, 4> masks = {};  // red, green, blue, alpha
    bool masks_after_header = false;          // version 3 bit fields: three or four masks follow
};

// A bottom-up BMP whose pixel at (x, y) (top row first) has the stored value `pixel(x, y)`.
ByteVector bmp(const Header& h, const std::function<std::uint32_t(int, int)>& pixel)
{
    const std::size_t stride = ((static_cast<std::size_t>(kWidth) * h.bits + 31) / 32) * 4;
    const std::size_t extra_masks = h.masks_after_header ? (h.compression == 6 ? 16 : 12) : 0;
    const auto offset = static_cast<std::uint32_t>(14 + h.size + extra_masks);
    ByteVector out = {'B', 'M'};
    put_le(out, static_cast<std::uint32_t>(offset + stride * kHeight), 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    put_le(out, h.size, 4);
    put_le(out, kWidth, 4);
    put_le(out, kHeight, 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(h.bits), 2);
    put_le(out, h.compression, 4);
    put_le(out, static_cast<std::uint32_t>(stride * kHeight), 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (std::size_t i = 0; i < 4 && h.size >= 56; ++i)
        put_le(out, h.masks[i], 4);
    if (h.size >= 108) {
        put_le(out, 0x73524742, 4);  // sRGB
        out.resize(14 + h.size, 0);
    }
    for (std::size_t i = 0; i < extra_masks / 4; ++i)
        put_le(out, h.masks[i], 4);
    for (int y = kHeight - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < kWidth; ++x)
            put_le(out, pixel(x, y), h.bits / 8);
        out.resize(start + stride, 0);
    }
    return out;
}

constexpr std::array<std::uint32_t, 4> kArgb32 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kArgb4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr std::array<std::uint32_t, 4> kArgb1555 = {0x7C00, 0x03E0, 0x001F, 0x8000};

// Left half opaque red; right half transparent over magenta, which must not
// show; with `partial`, the bottom half of the left half is a little over
// half see-through (the top bit of the alpha field alone).
std::function<std::uint32_t(int, int)> red_then_clear_magenta(const std::array<std::uint32_t, 4>& masks, bool partial)
{
    return [masks, partial](int x, int y) {
        if (x >= kWidth / 2)
            return masks[0] | masks[2];
        const std::uint32_t top_alpha_bit = masks[3] & ~(masks[3] >> 1);
        return masks[0] | (partial && y >= kHeight / 2 ? top_alpha_bit : masks[3]);
    };
}

// Every pixel red, its fourth byte as painters leave it: zero at the edges,
// stray values in between.
std::uint32_t red_with_stray_fourth_byte(int x, int y)
{
    const bool edge = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
    return 0x00FF0000 | (edge ? 0u : static_cast<std::uint32_t>((x * 37 + y * 11) % 256) << 24);
}

struct AlphaCase {
    std::string name;
    std::function<ByteVector()> make;
    int bit_depth;  // of the thumbnail
    bool transparency;
    int right_alpha;    // in the thumbnail's right half
    int partial_alpha;  // bottom-left corner; -1 to skip
};

void PrintTo(const AlphaCase& c, std::ostream* out)
{
    *out << c.name;
}

class BmpAlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(BmpAlphaTest, KeepsTheAlphaThatBrowsersShow)
{
    const AlphaCase& c = GetParam();
    const ShrinkResult result = shrink_picture(c.make(), {50, 50});
    const PictureFacts facts = inspect(result.bytes);
    ASSERT_EQ(facts.format, "bmp");
    EXPECT_EQ(facts.width, kWidth / 2);
    EXPECT_EQ(facts.height, kHeight / 2);
    EXPECT_EQ(facts.bit_depth, c.bit_depth);
    EXPECT_EQ(facts.transparency, c.transparency);

    const auto left = colour_at(facts.first_frame, 0.2, 0.05);
    EXPECT_EQ(left, (std::array<int, 4>{255, 0, 0, 255}));
    const auto right = colour_at(facts.first_frame, 0.9, 0.05);
    EXPECT_EQ(right[3], c.right_alpha);
    if (c.right_alpha == 0) {
        EXPECT_EQ(right[2], 0) << "the colour under clear pixels shows";
    }
    if (c.partial_alpha >= 0) {
        EXPECT_NEAR(colour_at(facts.first_frame, 0.05, 0.95)[3], c.partial_alpha, 2);
    }
    // Nothing on the left takes colour from the clear right half.
    for (int x = 0; x < facts.width / 2 - 1; ++x)
        EXPECT_EQ(colour_at(facts.first_frame, (x + 0.5) / facts.width, 0.05)[2], 0) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpAlphaTest,
    ::testing::Values(
        // The fourth byte of version 3's 32-bit pixels is padding to every
        // browser: shown opaque, whatever stands there.
        AlphaCase{"v3_rgb32_stray_fourth_byte", [] { return bmp({.size = 40}, red_with_stray_fourth_byte); }, 32, false,
                  255, -1},
        AlphaCase{"v3_bitfields32_without_alpha_mask",
                  [] {
                      return bmp({.size = 40, .compression = 3, .masks = kArgb32, .masks_after_header = true},
                                 red_with_stray_fourth_byte);
                  },
                  32, false, 255, -1},
        AlphaCase{"v5_bitfields32_alpha",
                  [] {
                      return bmp({.size = 124, .compression = 3, .masks = kArgb32},
                                 red_then_clear_magenta(kArgb32, true));
                  },
                  32, true, 0, 128},
        AlphaCase{"v4_rgb32_alpha_mask_in_header",
                  [] { return bmp({.size = 108, .masks = kArgb32}, red_then_clear_magenta(kArgb32, false)); }, 32, true,
                  0, -1},
        AlphaCase{"v3_alpha_bitfields32",
                  [] {
                      return bmp({.size = 40, .compression = 6, .masks = kArgb32, .masks_after_header = true},
                                 red_then_clear_magenta(kArgb32, false));
                  },
                  32, true, 0, -1},
        // An alpha channel that is zero everywhere was left unused.
        AlphaCase{
            "v5_bitfields32_alpha_zero_everywhere",
            [] { return bmp({.size = 124, .compression = 3, .masks = kArgb32}, [](int, int) { return 0x00FF0000u; }); },
            32, false, 255, -1},
        AlphaCase{"v5_bitfields16_argb4444",
                  [] {
                      return bmp({.size = 124, .bits = 16, .compression = 3, .masks = kArgb4444},
                                 red_then_clear_magenta(kArgb4444, true));
                  },
                  32, true, 0, 136},
        AlphaCase{"v5_bitfields16_argb1555",
                  [] {
                      return bmp({.size = 124, .bits = 16, .compression = 3, .masks = kArgb1555},
                                 red_then_clear_magenta(kArgb1555, false));
                  },
                  32, true, 0, -1},
        AlphaCase{"v5_bitfields16_argb4444_alpha_zero_everywhere",
                  [] {
                      return bmp({.size = 124, .bits = 16, .compression = 3, .masks = kArgb4444},
                                 [](int, int) { return 0x0F00u; });
                  },
                  24, false, 255, -1},
        AlphaCase{"v3_bitfields16_rgb565",
                  [] {
                      return bmp({.size = 40,
                                  .bits = 16,
                                  .compression = 3,
                                  .masks = {0xF800, 0x07E0, 0x001F, 0},
                                  .masks_after_header = true},
                                 [](int, int) { return 0xF800u; });
                  },
                  24, false, 255, -1}),
    [](const ::testing::TestParamInfo<AlphaCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
