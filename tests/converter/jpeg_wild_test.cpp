// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEGs as they come from cameras, cut downloads and hostile hands: a missing
// end marker, data cut short, endless scans, coefficients over the ceiling.
#include "basics/conversion_error.h"
#include "formats/jpeg_errors.h"
#include "picture_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace pictograve::convert::testing {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

RgbaPicture picture()
{
    return quadrants(kWidth, kHeight, false);
}

// A JPEG coded with the given scans (all components when `grey` is false),
// at libjpeg's default quality.
ByteVector jpeg_with_scans(const RgbaPicture& source, bool grey, const std::vector<JpegScan>& scans)
{
    return make_jpeg(source, {.quality = 75, .grey = grey, .scans = scans});
}

// A colour (4:2:0) progressive JPEG of exactly `count` scans (65 to 128): the
// DC, the luminance AC, then each chroma AC coefficient alone. Chroma scans
// cover a quarter of the blocks each, so these many scans stay cheap.
ByteVector progressive_with_scans(int count)
{
    std::vector<JpegScan> scans;
    scans.push_back({3, {0, 1, 2}, 0, 0, 0, 0});
    scans.push_back({1, {0}, 1, 63, 0, 0});
    for (int k = 1; k < 64; ++k)
        scans.push_back({1, {1}, k, k, 0, 0});
    for (int k = 1; k <= count - 65; ++k)
        scans.push_back({1, {2}, k, k, 0, 0});
    return jpeg_with_scans(picture(), false, scans);
}

// Colour, one component a scan, not progressive.
ByteVector component_scans()
{
    return jpeg_with_scans(picture(), false, {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}});
}

std::vector<std::size_t> scan_starts(const ByteVector& jpeg)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            starts.push_back(i);
    return starts;
}

ByteVector without_end_marker(ByteVector jpeg)
{
    EXPECT_TRUE(jpeg.size() > 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9);
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// Everything from the `scan`-th scan on is gone (counted from 0; negative from the end).
ByteVector cut_before_scan(ByteVector jpeg, int scan)
{
    const std::vector<std::size_t> starts = scan_starts(jpeg);
    jpeg.resize(starts.at(scan < 0 ? starts.size() + scan : scan));
    return jpeg;
}

// Cut halfway through the last scan's data.
ByteVector cut_inside_last_scan(ByteVector jpeg)
{
    const std::size_t last = scan_starts(jpeg).back();
    jpeg.resize(last + (jpeg.size() - last) / 2);
    return jpeg;
}

ByteVector with_precision(ByteVector jpeg, std::uint8_t bits)
{
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, then precision
            jpeg[i + 4] = bits;
            break;
        }
    }
    return jpeg;
}

ByteVector make(const JpegOptions& options)
{
    return make_jpeg(picture(), options);
}

struct WildJpegCase {
    std::string name;
    std::function<ByteVector()> make;
    std::string failure;  // empty: shrinks
};

void PrintTo(const WildJpegCase& c, std::ostream* out)
{
    *out << c.name;
}

class WildJpegTest : public ::testing::TestWithParam<WildJpegCase> {};

std::string failure_of(const ByteVector& jpeg, ScalePercents percents)
{
    try {
        shrink_picture(jpeg, percents);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "";
}

TEST_P(WildJpegTest, ShrinksWholeDataAndRefusesMissingData)
{
    const WildJpegCase& c = GetParam();
    const ByteVector jpeg = c.make();
    // The same verdict when the picture is only checked (full size) as when it is shrunk.
    EXPECT_EQ(failure_of(jpeg, {100, 100}), c.failure);
    if (!c.failure.empty()) {
        EXPECT_EQ(failure_of(jpeg, {50, 50}), c.failure);
        return;
    }
    const ShrinkResult result = shrink_picture(jpeg, {50, 50});
    const PictureFacts facts = inspect(result.bytes);
    ASSERT_EQ(facts.format, "jpeg");
    EXPECT_EQ(facts.width, kWidth / 2);
    EXPECT_EQ(facts.height, kHeight / 2);
    const std::array<std::pair<double, double>, 4> points = {{{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}};
    const RgbaPicture original = picture();
    for (const auto& [fx, fy] : points) {
        const std::array<int, 4> want = colour_at(original, fx, fy);
        const std::array<int, 4> got = colour_at(facts.first_frame, fx, fy);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(got[channel], want[channel], 24) << fx << "," << fy << " channel " << channel;
    }
}

const std::string kTruncated = "truncated JPEG data";

INSTANTIATE_TEST_SUITE_P(
    Cases, WildJpegTest,
    ::testing::Values(
        WildJpegCase{"baseline_whole", [] { return make({}); }, ""},
        WildJpegCase{"baseline_without_end_marker", [] { return without_end_marker(make({})); }, ""},
        WildJpegCase{"progressive_without_end_marker",
                     [] { return without_end_marker(make({.quality = 90, .progressive = true})); }, ""},
        WildJpegCase{"component_scans_without_end_marker", [] { return without_end_marker(component_scans()); }, ""},
        WildJpegCase{"baseline_cut_inside_scan", [] { return cut_inside_last_scan(make({})); }, kTruncated},
        WildJpegCase{"progressive_cut_inside_last_scan",
                     [] { return cut_inside_last_scan(make({.quality = 90, .progressive = true})); }, kTruncated},
        // Whole scans missing: the picture would decode, only blurred or without colour.
        WildJpegCase{"progressive_without_last_refinement",
                     [] { return cut_before_scan(make({.quality = 90, .progressive = true}), -1); }, kTruncated},
        WildJpegCase{"progressive_with_dc_only",
                     [] { return cut_before_scan(make({.quality = 90, .progressive = true}), 1); }, kTruncated},
        WildJpegCase{"component_scans_without_last_component", [] { return cut_before_scan(component_scans(), -1); },
                     kTruncated},
        WildJpegCase{"cut_inside_header", [] { return cut_before_scan(make({}), 0); }, kTruncated},
        WildJpegCase{"seven_bit_samples", [] { return with_precision(make({}), 7); },
                     "damaged JPEG data (Unsupported JPEG data precision 7)"}),
    [](const ::testing::TestParamInfo<WildJpegCase>& info) { return info.param.name; });

TEST(JpegScans, MoreScansThanAnyEncoderWritesAreRefused)
{
    const ByteVector most = progressive_with_scans(kMaxJpegScans);
    ASSERT_EQ(scan_starts(most).size(), static_cast<std::size_t>(kMaxJpegScans));
    EXPECT_EQ(failure_of(most, {50, 50}), "");
    EXPECT_EQ(failure_of(most, {100, 100}), "");

    const ByteVector one_more = progressive_with_scans(kMaxJpegScans + 1);
    const std::string refusal = "unsupported JPEG data (more than " + std::to_string(kMaxJpegScans) + " scans)";
    EXPECT_EQ(failure_of(one_more, {50, 50}), refusal);
    EXPECT_EQ(failure_of(one_more, {100, 100}), refusal);
}

// The last scan's bytes again and again before the end marker.
ByteVector with_last_scan_repeated(ByteVector jpeg, int times)
{
    const std::size_t last = scan_starts(jpeg).back();
    const ByteVector scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.end() - 2);
    for (int i = 0; i < times; ++i)
        jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
    return jpeg;
}

// Few scans, each re-reading every coefficient: a grey DC scan and a full AC
// scan, the AC scan then repeated. Each scan costs a walk over the blocks
// plus its coefficients; the limit is that many full passes.
TEST(JpegScans, ScansReadingThePictureTooOftenAreRefused)
{
    const ByteVector once = jpeg_with_scans(picture(), true, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}});
    const int dc_scan = 1 + kJpegScanBlockCost;
    const int ac_scan = 63 + kJpegScanBlockCost;
    const int most_repeats = (kMaxJpegPasses * (64 + kJpegScanBlockCost) - dc_scan - ac_scan) / ac_scan;
    EXPECT_EQ(failure_of(with_last_scan_repeated(once, most_repeats), {50, 50}), "");
    const std::string refusal = "unsupported JPEG data (its scans cost more than " + std::to_string(kMaxJpegPasses) +
                                " passes over the picture)";
    EXPECT_EQ(failure_of(with_last_scan_repeated(once, most_repeats + 1), {50, 50}), refusal);
    EXPECT_EQ(failure_of(with_last_scan_repeated(once, most_repeats + 1), {100, 100}), refusal);
}

// libjpeg holds every coefficient of a progressive picture at once (128 bytes
// a block); a baseline one streams. Both 256x256 grey, 128 KiB of coefficients.
TEST(JpegMemory, ProgressiveCoefficientsCountAgainstTheCeiling)
{
    const RgbaPicture big = quadrants(256, 256, false);
    Limits limits;
    limits.max_memory_bytes = 100'000;
    for (const bool progressive : {false, true}) {
        const ByteVector jpeg = make_jpeg(big, {.quality = 90, .grey = true, .progressive = progressive});
        for (const int percent : {100, 25}) {
            std::string failure;
            try {
                shrink_picture(jpeg, {percent, percent}, limits);
            } catch (const ConversionError& error) {
                failure = error.what();
            }
            if (progressive)
                EXPECT_EQ(failure,
                          "picture too large: converting it needs 1 MB, more than the 0 MB this converter allows")
                    << percent;
            else
                EXPECT_EQ(failure, "") << percent;
        }
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
