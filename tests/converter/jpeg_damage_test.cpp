// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEGs whose entropy data is damaged in the middle: shrunk, with a warning,
// when restart markers keep the damage within one interval (a smeared row of
// blocks, as viewers show it); refused when nothing stops it spreading, when
// whole intervals are missing, or when the file is cut short.
#include "basics/conversion_error.h"
#include "picture_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace pictograve::convert::testing {
namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;  // six rows of 16x16 blocks (4:2:0)

// A smooth picture, so that a flat or smeared block row stands out.
RgbaPicture gradient()
{
    RgbaPicture picture{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* px = &picture.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 2);
            px[1] = static_cast<std::uint8_t>(y * 2);
            px[2] = static_cast<std::uint8_t>(255 - x - y);
            px[3] = 255;
        }
    return picture;
}

// A baseline colour JPEG, with a restart marker after every row of blocks
// when `restarts`.
ByteVector jpeg(bool restarts)
{
    return make_jpeg(gradient(), {.quality = 90, .restart_in_rows = restarts ? 1 : 0});
}

// Where each restart interval's data starts: just after the scan header, then
// just after each restart marker; the last entry is where the scan ends.
std::vector<std::size_t> interval_starts(const ByteVector& file)
{
    std::size_t at = 2;
    while (!(file.at(at) == 0xFF && file.at(at + 1) == 0xDA))
        at += 2 + (file.at(at + 2) << 8 | file.at(at + 3));
    std::vector<std::size_t> starts = {at + 2 + (file.at(at + 2) << 8 | file.at(at + 3))};
    for (std::size_t i = starts.front(); i + 1 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] == 0x00)
            continue;
        if (file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) {
            starts.push_back(i + 2);
        } else {
            starts.push_back(i);  // the end of the scan
            break;
        }
    }
    return starts;
}

// A run of one-bits (stuffed 0xFF bytes) is no Huffman code of any table.
ByteVector with_garbage_in_interval(ByteVector file, int interval)
{
    const std::vector<std::size_t> starts = interval_starts(file);
    const std::size_t middle = (starts.at(interval) + starts.at(interval + 1)) / 2;
    for (std::size_t i = 0; i < 8; i += 2) {
        file.at(middle + i) = 0xFF;
        file.at(middle + i + 1) = 0x00;
    }
    return file;
}

// The second half of an interval's data removed: the segment ends early.
ByteVector with_interval_cut_short(ByteVector file, int interval)
{
    const std::vector<std::size_t> starts = interval_starts(file);
    const std::size_t end_of_data = starts.at(interval + 1) - 2;  // its restart marker
    const std::size_t middle = (starts.at(interval) + end_of_data) / 2;
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(middle),
               file.begin() + static_cast<std::ptrdiff_t>(end_of_data));
    return file;
}

// A whole interval, with the restart marker before it, removed.
ByteVector without_interval(ByteVector file, int interval)
{
    const std::vector<std::size_t> starts = interval_starts(file);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(starts.at(interval) - 2),
               file.begin() + static_cast<std::ptrdiff_t>(starts.at(interval + 1) - 2));
    return file;
}

struct DamageCase {
    std::string name;
    std::function<ByteVector()> make;
    std::string failure;  // the start of the reason; empty: shrunk with a warning
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class JpegDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(JpegDamageTest, ShrinksDamageThatStaysInOneIntervalAndRefusesTheRest)
{
    const DamageCase& c = GetParam();
    const ByteVector damaged = c.make();
    for (const ScalePercents percents : {ScalePercents{50, 50}, ScalePercents{100, 100}}) {
        std::string failure;
        try {
            const ShrinkResult result = shrink_picture(damaged, percents);
            ASSERT_EQ(result.warnings.size(), 1u) << "damage shrunk without a word";
            EXPECT_EQ(result.warnings.front().rfind("damaged JPEG data (Corrupt JPEG data", 0), 0u)
                << result.warnings.front();
            if (percents.width == 100) {
                EXPECT_TRUE(result.unchanged);
                continue;
            }
            // Outside the smeared row the thumbnail is the undamaged one.
            const RgbaPicture shown = inspect(result.bytes).first_frame;
            const RgbaPicture clean = inspect(shrink_picture(jpeg(true), percents).bytes).first_frame;
            ASSERT_EQ(shown.rgba.size(), clean.rgba.size());
            std::size_t close = 0;
            for (std::size_t i = 0; i < shown.rgba.size(); ++i)
                close += std::abs(shown.rgba[i] - clean.rgba[i]) <= 8 ? 1 : 0;
            EXPECT_GE(close * 4, shown.rgba.size() * 3) << close << " of " << shown.rgba.size();
        } catch (const ConversionError& error) {
            failure = error.what();
        }
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        }
    }
}

const std::string kDamaged = "damaged JPEG data (Corrupt JPEG data";

INSTANTIATE_TEST_SUITE_P(
    Damage, JpegDamageTest,
    ::testing::Values(
        DamageCase{"garbage_inside_an_interval", [] { return with_garbage_in_interval(jpeg(true), 2); }, ""},
        DamageCase{"garbage_in_the_last_interval", [] { return with_garbage_in_interval(jpeg(true), 5); }, ""},
        DamageCase{"interval_cut_short", [] { return with_interval_cut_short(jpeg(true), 2); }, ""},
        DamageCase{"garbage_in_two_intervals",
                   [] { return with_garbage_in_interval(with_garbage_in_interval(jpeg(true), 1), 4); }, ""},
        DamageCase{"interval_missing", [] { return without_interval(jpeg(true), 2); }, kDamaged},
        DamageCase{"garbage_without_restart_markers", [] { return with_garbage_in_interval(jpeg(false), 0); },
                   kDamaged},
        DamageCase{"garbage_then_cut_short",
                   [] {
                       ByteVector file = with_garbage_in_interval(jpeg(true), 1);
                       file.resize(interval_starts(file).at(4));
                       return file;
                   },
                   "truncated JPEG data"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
