// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pixels/resizer.h"
#include "basics/picture_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace pictograve::convert {
namespace {

TEST(ScaledSide, RoundsToNearestAndKeepsAtLeastOnePixel)
{
    struct Case {
        int side, percent, expected;
    };
    for (const Case& c : {Case{100, 40, 40}, Case{5, 50, 3}, Case{999, 33, 330}, Case{4000, 40, 1600}, Case{3, 10, 1},
                          Case{1, 1, 1}, Case{65535, 100, 65535}, Case{7, 93, 7}})
        EXPECT_EQ(scaled_side(c.side, c.percent), c.expected) << c.side << " at " << c.percent << "%";
}

TEST(FilterTaps, WeightsStayInsideTheSourceAndSumToOne)
{
    for (auto filter : {ResampleFilter::Lanczos3, ResampleFilter::Mitchell})
        for (auto [source, target] : {std::pair{10, 4}, {4000, 1600}, {7, 3}, {3, 1}, {100, 99}, {5, 5}}) {
            const AxisTaps taps = filter_taps(filter, source, target);
            for (int i = 0; i < target; ++i) {
                EXPECT_GE(taps.first[i], 0);
                EXPECT_LE(taps.first[i] + taps.count[i], source);
                const float* w = taps.weights.data() + taps.offset[i];
                EXPECT_NEAR(std::accumulate(w, w + taps.count[i], 0.0f), 1.0f, 1e-5f) << source << "->" << target;
            }
        }
}

// A decoder that shrinks by 1/8 rounds its width up: of a 1001-pixel row it
// gives 126 block means, the last of one pixel alone. Told how much of the
// picture those samples cover, the resizer shrinks them to the same ramp as
// the whole row; taken as 126 whole samples, the ramp would be stretched.
TEST(Resizer, PartlyCoveredLastSampleKeepsThePictureInPlace)
{
    constexpr int kWidth = 1001;
    constexpr int kBlocks = (kWidth + 7) / 8;
    constexpr int kTarget = 100;
    std::vector<std::uint16_t> whole(kWidth);
    for (int x = 0; x < kWidth; ++x)
        whole[x] = static_cast<std::uint16_t>(x * 60);
    std::vector<std::uint16_t> means(kBlocks);
    for (int b = 0; b < kBlocks; ++b) {
        const int end = std::min(kWidth, b * 8 + 8);
        int sum = 0;
        for (int x = b * 8; x < end; ++x)
            sum += whole[x];
        means[b] = static_cast<std::uint16_t>(sum / (end - b * 8));
    }
    const auto expected = resize_pixels(whole.data(), kWidth, 1, kTarget, 1, 1, false);
    Resizer<std::uint16_t> resizer(kBlocks, 1, kTarget, 1, 1, false, ResampleFilter::Lanczos3, {},
                                   SourceExtent{kWidth / 8.0, 1});
    resizer.push_row(means.data());
    ASSERT_TRUE(resizer.complete());
    // Away from the ends, where each side's edge is handled in its own way.
    for (int x = 5; x < kTarget - 5; ++x)
        EXPECT_NEAR(resizer.pixels()[x], expected[x], 40) << x;
}

TEST(Resizer, FlatColourStaysExact)
{
    const std::vector<std::uint16_t> source(37 * 23 * 3, 51234);
    const auto out = resize_pixels(source.data(), 37, 23, 11, 7, 3, false);
    ASSERT_EQ(out.size(), 11u * 7u * 3u);
    for (std::uint16_t v : out)
        EXPECT_EQ(v, 51234);
}

// Colour under fully transparent pixels must not bleed into visible ones.
TEST(Resizer, TransparentColourDoesNotBleed)
{
    const int width = 40;
    const int height = 4;
    std::vector<std::uint8_t> source(width * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = source.data() + (y * width + x) * 4;
            const bool left = x < width / 2;
            px[0] = left ? 255 : 0;  // invisible red on the left
            px[1] = 0;
            px[2] = left ? 0 : 255;
            px[3] = left ? 0 : 255;
        }
    }
    const auto out = resize_pixels(source.data(), width, height, 10, 2, 4, true);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        if (out[i + 3] > 0) {
            EXPECT_EQ(out[i], 0) << "pixel " << i / 4;
            EXPECT_GE(out[i + 2], 250) << "pixel " << i / 4;
        }
    }
}

TEST(Resizer, RowsArrivingOneByOneGiveEveryOutputRow)
{
    const int width = 9;
    const int height = 31;
    std::vector<std::uint8_t> source(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source[y * width + x] = static_cast<std::uint8_t>(y * 8);  // a vertical ramp
    Resizer<std::uint8_t> resizer(width, height, 3, 10, 1, false);
    for (int y = 0; y < height; ++y) {
        EXPECT_FALSE(resizer.complete());
        resizer.push_row(source.data() + y * width);
    }
    EXPECT_TRUE(resizer.complete());
    const auto& out = resizer.pixels();
    for (int y = 1; y < 10; ++y)
        EXPECT_GT(out[y * 3], out[(y - 1) * 3]) << "the ramp keeps rising at row " << y;
}

}  // namespace
}  // namespace pictograve::convert
