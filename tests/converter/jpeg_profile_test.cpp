// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A JPEG's colour profile is carried wherever its segments stand: before the
// frame header, between it and the first scan, between scans, after the last
// scan, or split across those places.
#include "picture_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pictograve::convert::testing {
namespace {

// The profile cut into `chunks` APP2 segments.
std::vector<ByteVector> icc_segments(const ByteVector& profile, int chunks)
{
    std::vector<ByteVector> segments;
    const std::size_t step = (profile.size() + chunks - 1) / chunks;
    for (int i = 0; i < chunks; ++i) {
        const std::size_t begin = std::min(profile.size(), step * i);
        const std::size_t end = std::min(profile.size(), begin + step);
        const std::size_t length = 2 + 12 + 2 + (end - begin);
        ByteVector segment = {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
        const char tag[] = "ICC_PROFILE";
        segment.insert(segment.end(), tag, tag + sizeof tag);  // with its zero byte
        segment.push_back(static_cast<std::uint8_t>(i + 1));
        segment.push_back(static_cast<std::uint8_t>(chunks));
        segment.insert(segment.end(), profile.begin() + static_cast<std::ptrdiff_t>(begin),
                       profile.begin() + static_cast<std::ptrdiff_t>(end));
        segments.push_back(segment);
    }
    return segments;
}

// Where a segment is put: before the marker numbered `nth` (counting from 0
// at the start of image) of the kind `marker`, or before the end of image.
struct Place {
    std::uint8_t marker;
    int nth = 0;
};

// Offsets of every marker outside entropy-coded data.
std::vector<std::size_t> marker_offsets(const ByteVector& jpeg, std::uint8_t marker)
{
    std::vector<std::size_t> found;
    std::size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            throw std::runtime_error("jpeg: lost in markers");
        const std::uint8_t kind = jpeg[at + 1];
        if (kind == marker)
            found.push_back(at);
        if (kind == 0xD9 || at + 4 > jpeg.size())
            break;
        std::size_t next = at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (kind == 0xDA) {  // skip the scan's data to the next marker
            while (next + 1 < jpeg.size() &&
                   (jpeg[next] != 0xFF || jpeg[next + 1] == 0 || (jpeg[next + 1] >= 0xD0 && jpeg[next + 1] <= 0xD7)))
                ++next;
        }
        at = next;
    }
    return found;
}

ByteVector with_segments_at(ByteVector jpeg, const std::vector<ByteVector>& segments, const std::vector<Place>& places)
{
    // From the last place backwards, so earlier offsets stay right.
    std::vector<std::pair<std::size_t, const ByteVector*>> inserts;
    for (std::size_t i = 0; i < segments.size(); ++i)
        inserts.emplace_back(marker_offsets(jpeg, places[i].marker).at(places[i].nth), &segments[i]);
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, segment] : inserts)
        jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment->begin(), segment->end());
    return jpeg;
}

constexpr std::uint8_t kFrame = 0xC0;
constexpr std::uint8_t kScan = 0xDA;
constexpr std::uint8_t kEnd = 0xD9;

struct ProfileCase {
    std::string name;
    bool progressive;
    std::vector<Place> places;  // one for each chunk of the profile
};

void PrintTo(const ProfileCase& c, std::ostream* out)
{
    *out << c.name;
}

class JpegProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(JpegProfileTest, CarriesTheProfileFromWhereverItStands)
{
    const ProfileCase& c = GetParam();
    const ByteVector profile = minimal_icc_profile(false);
    const ByteVector plain = make_jpeg(quadrants(64, 48, false), {.progressive = c.progressive});
    const ByteVector source =
        with_segments_at(plain, icc_segments(profile, static_cast<int>(c.places.size())), c.places);

    const PictureFacts facts = inspect(shrink_picture(source, {50, 50}).bytes);
    ASSERT_EQ(facts.format, "jpeg");
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.icc, profile);
}

INSTANTIATE_TEST_SUITE_P(
    Places, JpegProfileTest,
    ::testing::Values(ProfileCase{"before_frame_header", false, {{kFrame}}},
                      ProfileCase{"after_frame_header", false, {{kScan}}},
                      ProfileCase{"after_last_scan", false, {{kEnd}}},
                      ProfileCase{"split_around_the_scan", false, {{kFrame}, {kEnd}}},
                      ProfileCase{"progressive_between_scans", true, {{kScan, 3}}},
                      ProfileCase{"progressive_split_after_frame_and_scans", true, {{kScan, 0}, {kScan, 5}, {kEnd}}}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
