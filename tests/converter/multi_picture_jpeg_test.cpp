// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// JPEG files of several pictures (stereo pairs, HDR photos with a gain map,
// large previews): every picture shrunk, the index and the XMP directory
// rewritten to match, checked with our own reader and with exiftool.
#include "basics/conversion_error.h"
#include "formats/container_xmp.h"
#include "formats/jpeg_segments.h"
#include "formats/mpf_index.h"
#include "multi_picture_fixtures.h"
#include "program/shrink.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

namespace pictograve::convert::testing {
namespace {

constexpr std::string_view kMpf{"MPF\0", 4};

struct PictureSpan {
    std::size_t start = 0;
    std::size_t size = 0;
};

// What our own reader finds: the index entries and where each picture lies.
struct ReadIndex {
    std::vector<MpfEntry> entries;
    std::vector<PictureSpan> pictures;  // in index order
};

std::optional<ReadIndex> read_index(const ByteVector& file)
{
    const auto segments = read_jpeg_segments(file);
    if (!segments)
        return std::nullopt;
    for (const JpegSegment& segment : *segments) {
        if (!segment_is(file, segment, 0xE2, kMpf))
            continue;
        const std::size_t block = segment.payload + 4;
        auto entries = read_mpf_index(Bytes(file).subspan(block, segment.end() - block));
        if (!entries)
            return std::nullopt;
        ReadIndex index{*entries, {}};
        for (const MpfEntry& entry : index.entries)
            index.pictures.push_back({entry.offset == 0 ? 0 : block + entry.offset, entry.size});
        return index;
    }
    return std::nullopt;
}

ByteVector slice(const ByteVector& file, PictureSpan span)
{
    return ByteVector(file.begin() + span.start, file.begin() + span.start + span.size);
}

bool contains(const ByteVector& haystack, const ByteVector& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::string xmp_of(const ByteVector& jpeg)
{
    const auto segments = read_jpeg_segments(jpeg);
    if (!segments)
        return {};
    for (const JpegSegment& segment : *segments) {
        if (segment_is(jpeg, segment, 0xE1, kXmpSignature))
            return std::string(jpeg.begin() + segment.payload + kXmpSignature.size(), jpeg.begin() + segment.end());
    }
    return {};
}

// exiftool's answer for one tag, every occurrence, one a line.
std::vector<std::string> exiftool_values(const std::string& path, const std::string& tag)
{
    const std::string command = "exiftool -a -s3 -" + tag + " '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "exiftool (Debian libimage-exiftool-perl) is needed";
    std::vector<std::string> lines;
    if (pipe == nullptr)
        return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    pclose(pipe);
    return lines;
}

ByteVector exiftool_binary(const std::string& path, const std::string& tag)
{
    const std::string out = path + "." + tag;
    const std::string command = "exiftool -b -" + tag + " '" + path + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_bytes(out);
}

struct SourcePicture {
    int width = 0;
    int height = 0;
};

struct MultiPictureCase {
    std::string name;
    std::function<ByteVector()> make;
    ScalePercents percents;
    std::vector<SourcePicture> sources;  // in index order
    // How exiftool extracts the second picture: a large preview stays one.
    std::string exiftool_second_picture = "MPImage2";
};
void PrintTo(const MultiPictureCase& c, std::ostream* out)
{
    *out << c.name;
}

RgbaPicture photo(int width, int height)
{
    return quadrants(width, height, false);
}

std::vector<MultiPictureCase> multi_picture_cases()
{
    return {
        {"StereoPairBigEndian",
         [] {
             return make_multi_picture_jpeg(
                 {{make_jpeg(photo(200, 120)), kMpfPrimary}, {make_jpeg(photo(200, 120)), kMpfDisparity}}, true);
         },
         {40, 40},
         {{200, 120}, {200, 120}}},
        {"LargePreviewLittleEndian",
         [] {
             return make_multi_picture_jpeg(
                 {{make_jpeg(photo(240, 160)), kMpfPrimary}, {make_jpeg(photo(96, 64)), kMpfLargePreview}}, false);
         },
         {50, 25},
         {{240, 160}, {96, 64}},
         "PreviewImage"},
        {"UltraHdr", [] { return make_ultra_hdr_jpeg(photo(200, 120)).file; }, {40, 40}, {{200, 120}, {100, 60}}},
    };
}

class MultiPictureJpeg : public ::testing::TestWithParam<MultiPictureCase> {};

TEST_P(MultiPictureJpeg, EveryPictureShrunkAndIndexRewritten)
{
    const MultiPictureCase& c = GetParam();
    const ByteVector source = c.make();
    const auto source_index = read_index(source);
    ASSERT_TRUE(source_index);
    const ByteVector output = shrink_picture(source, c.percents).bytes;

    const auto index = read_index(output);
    ASSERT_TRUE(index) << "no readable MPF index in the output";
    ASSERT_EQ(index->entries.size(), c.sources.size());
    std::size_t expected_start = 0;
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i + 1));
        EXPECT_EQ(index->entries[i].attribute, source_index->entries[i].attribute);
        EXPECT_EQ(index->pictures[i].start, expected_start) << "pictures one right after another";
        expected_start += index->pictures[i].size;
        ASSERT_LE(index->pictures[i].start + index->pictures[i].size, output.size());
        const ByteVector picture = slice(output, index->pictures[i]);
        const PictureFacts facts = inspect(picture);
        EXPECT_EQ(facts.format, "jpeg");
        EXPECT_EQ(facts.width, scaled_size({c.sources[i].width, c.sources[i].height}, c.percents).width);
        EXPECT_EQ(facts.height, scaled_size({c.sources[i].width, c.sources[i].height}, c.percents).height);
        // A later picture's own MPF segment travels as it was.
        if (i > 0) {
            const ByteVector old_picture = slice(source, source_index->pictures[i]);
            const auto old_segments = read_jpeg_segments(old_picture);
            ASSERT_TRUE(old_segments);
            for (const JpegSegment& segment : *old_segments) {
                if (segment_is(old_picture, segment, 0xE2, kMpf)) {
                    EXPECT_TRUE(contains(
                        picture, ByteVector(old_picture.begin() + segment.start, old_picture.begin() + segment.end())));
                }
            }
        }
    }
    EXPECT_EQ(expected_start, output.size()) << "nothing after the last picture";

    TemporaryFolder folder;
    const std::string path = folder.file("out.jpg");
    write_bytes(path, output);
    EXPECT_EQ(exiftool_values(path, "NumberOfImages"), std::vector<std::string>{std::to_string(c.sources.size())});
    std::vector<std::string> lengths;
    for (const PictureSpan& span : index->pictures)
        lengths.push_back(std::to_string(span.size));
    EXPECT_EQ(exiftool_values(path, "MPImageLength"), lengths);
    EXPECT_TRUE(exiftool_values(path, "Warning").empty()) << exiftool_values(path, "Warning").front();
    const PictureFacts second = inspect(exiftool_binary(path, c.exiftool_second_picture));
    EXPECT_EQ(second.width, scaled_size({c.sources[1].width, c.sources[1].height}, c.percents).width);
    EXPECT_EQ(second.height, scaled_size({c.sources[1].width, c.sources[1].height}, c.percents).height);
}

INSTANTIATE_TEST_SUITE_P(Files, MultiPictureJpeg, ::testing::ValuesIn(multi_picture_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(UltraHdrJpeg, DirectoryLengthsFollowAndGainMapMetadataTravelsUnchanged)
{
    const UltraHdrParts parts = make_ultra_hdr_jpeg(photo(200, 120));
    const ByteVector output = shrink_picture(parts.file, {40, 40}).bytes;
    const auto index = read_index(output);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->pictures.size(), 2u);
    const ByteVector primary = slice(output, index->pictures[0]);
    const ByteVector gain_map = slice(output, index->pictures[1]);

    EXPECT_EQ(container_item_lengths(xmp_of(primary)), std::vector<std::uint32_t>{std::uint32_t(gain_map.size())});
    EXPECT_NE(xmp_of(primary).find("hdrgm:Version=\"1.0\""), std::string::npos);
    EXPECT_TRUE(contains(primary, parts.primary_version_segment));
    EXPECT_TRUE(contains(gain_map, parts.gain_map_xmp_segment));
    EXPECT_TRUE(contains(gain_map, parts.gain_map_metadata_segment));
    EXPECT_EQ(inspect(gain_map).components, 1);

    TemporaryFolder folder;
    const std::string path = folder.file("hdr.jpg");
    write_bytes(path, output);
    EXPECT_EQ(exiftool_values(path, "DirectoryItemLength"), std::vector<std::string>{std::to_string(gain_map.size())});
    EXPECT_EQ(exiftool_values(path, "DirectoryItemSemantic"), (std::vector<std::string>{"Primary", "GainMap"}));
}

TEST(UltraHdrJpeg, CheckedWholeAndLeftAsItIsAtFullSize)
{
    EXPECT_TRUE(shrink_picture(make_ultra_hdr_jpeg(photo(200, 120)).file, {100, 100}).unchanged);
}

// An HDR photo whose index is then spoilt in one way.
struct InconsistentCase {
    std::string name;
    std::function<void(ByteVector&, const ReadIndex&)> spoil;
};
void PrintTo(const InconsistentCase& c, std::ostream* out)
{
    *out << c.name;
}

void put_index_u32(ByteVector& file, std::size_t picture, std::size_t field, std::uint32_t value)
{
    // The fixture writes the index little-endian, its entries at a fixed place.
    const std::size_t entries = 2 + 4 + 4 + 8 + 2 + 3 * 12 + 4;
    const std::size_t at = entries + picture * 16 + field * 4;
    for (int i = 0; i < 4; ++i)
        file[at + i] = std::uint8_t(value >> (8 * i));
}

std::vector<InconsistentCase> inconsistent_cases()
{
    return {
        {"OffsetPastTheEnd", [](ByteVector& file, const ReadIndex&) { put_index_u32(file, 1, 2, 0x00FFFFFF); }},
        {"OffsetIntoTheFirstPicture", [](ByteVector& file, const ReadIndex&) { put_index_u32(file, 1, 2, 100); }},
        {"SizePastTheEnd",
         [](ByteVector& file, const ReadIndex& index) {
             put_index_u32(file, 1, 1, std::uint32_t(index.pictures[1].size + 1));
         }},
        {"SizeShortOfTheEndMarker",
         [](ByteVector& file, const ReadIndex& index) {
             put_index_u32(file, 0, 1, std::uint32_t(index.pictures[0].size - 100));
         }},
        {"FirstPictureNotAtTheStart", [](ByteVector& file, const ReadIndex&) { put_index_u32(file, 0, 2, 8); }},
        {"PicturesOverlap",
         [](ByteVector& file, const ReadIndex& index) {
             put_index_u32(file, 0, 1, std::uint32_t(index.pictures[0].size + 10));
         }},
    };
}

class InconsistentIndex : public ::testing::TestWithParam<InconsistentCase> {};

TEST_P(InconsistentIndex, ShrunkAsTheSingleJpegViewersShowWithoutTheIndex)
{
    ByteVector file = make_ultra_hdr_jpeg(photo(200, 120)).file;
    GetParam().spoil(file, *read_index(file));

    const ByteVector output = shrink_picture(file, {40, 40}).bytes;
    const PictureFacts facts = inspect(output);
    EXPECT_EQ(facts.width, 80);
    EXPECT_EQ(facts.height, 48);
    EXPECT_FALSE(read_index(output)) << "the stale index is not carried";
    EXPECT_EQ(xmp_of(output).find("Container:Directory"), std::string::npos) << "nor the XMP directory";
    EXPECT_NE(xmp_of(output).find("hdrgm:Version=\"1.0\""), std::string::npos) << "the rest of the XMP is";
    const std::uint8_t end_of_image[] = {0xFF, 0xD9};
    EXPECT_EQ(std::search(output.begin(), output.end(), std::begin(end_of_image), std::end(end_of_image)),
              output.end() - 2)
        << "only the first picture";
}

INSTANTIATE_TEST_SUITE_P(Files, InconsistentIndex, ::testing::ValuesIn(inconsistent_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(MultiPictureJpeg, DamagedLaterPictureIsNamedInTheReason)
{
    // Cut inside its scan, with its end marker put back.
    const ByteVector whole = make_jpeg(photo(200, 120));
    ByteVector cut(whole.begin(), whole.begin() + whole.size() / 2);
    cut.insert(cut.end(), {0xFF, 0xD9});
    const ByteVector file =
        make_multi_picture_jpeg({{make_jpeg(photo(200, 120)), kMpfPrimary}, {cut, kMpfDisparity}}, false);
    try {
        shrink_picture(file, {40, 40});
        FAIL() << "a picture cut in half was shrunk";
    } catch (const ConversionError& error) {
        const std::string reason = error.what();
        EXPECT_EQ(reason.rfind("picture 2 of 2: damaged JPEG data", 0), 0u) << reason;
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
