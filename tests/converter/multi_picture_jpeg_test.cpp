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

ByteVector exiftool_binary(const std::string& path, const std::string& tag, const std::string& options = "")
{
    const std::string out = path + "." + tag;
    const std::string command = "exiftool " + options + " -b -" + tag + " '" + path + "' > '" + out + "'";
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

    const std::vector<ContainerItem> items = container_items(xmp_of(primary));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].length, gain_map.size());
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

// Motion photos: a video after the pictures, listed in the first picture's
// XMP by container items counted back from the end of the file, or by an
// older camera's offset from the end.
constexpr std::size_t kVideoSize = 3000;
const std::string kMotionPhotoProperties =
    "GCamera:MotionPhoto=\"1\" GCamera:MotionPhotoVersion=\"1\" GCamera:MotionPhotoPresentationTimestampUs=\"500000\"";

std::string micro_video_properties(std::size_t offset)
{
    return "GCamera:MicroVideo=\"1\" GCamera:MicroVideoVersion=\"1\" GCamera:MicroVideoOffset=\"" +
           std::to_string(offset) + "\"";
}

std::string primary_item(long long padding = 0)
{
    return container_item("Primary", "image/jpeg", -1, padding);
}

std::string video_item(long long length)
{
    return container_item("MotionPhoto", "video/mp4", length);
}

// A photo, its XMP, `padding` zero bytes and what follows it.
ByteVector photo_then(const std::string& xmp, std::size_t padding, const ByteVector& after)
{
    ByteVector file = with_xmp(make_jpeg(photo(200, 120)), xmp);
    file.resize(file.size() + padding, 0);
    file.insert(file.end(), after.begin(), after.end());
    return file;
}

// An HDR photo (primary and gain map in an MPF index) with the video after
// it; the directory lists the video with `video_length`.
ByteVector hdr_photo_then(const ByteVector& video, long long video_length)
{
    const ByteVector gain_map = make_jpeg(quadrants(100, 60, false), {.grey = true});
    const std::string xmp = motion_photo_xmp(
        kMotionPhotoProperties + " xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"",
        {primary_item(), container_item("GainMap", "image/jpeg", static_cast<long long>(gain_map.size())),
         video_item(video_length)});
    ByteVector file = make_multi_picture_jpeg(
        {{with_xmp(make_jpeg(photo(200, 120)), xmp), kMpfPrimary}, {gain_map, kMpfUndefinedType, false}}, false);
    file.insert(file.end(), video.begin(), video.end());
    return file;
}

struct MotionPhotoCase {
    std::string name;
    std::function<ByteVector(const ByteVector& video)> make;
    bool carried = true;
    std::size_t pictures = 1;  // 2: with a gain map in an MPF index
};
void PrintTo(const MotionPhotoCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<MotionPhotoCase> motion_photo_cases()
{
    const long long video = kVideoSize;
    return {
        {"VideoInTheDirectory",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties, {primary_item(), video_item(video)}), 0, v);
         }},
        {"VideoAfterThePrimarysPadding",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties, {primary_item(16), video_item(video)}), 16, v);
         }},
        {"OlderCameraOffset",
         [](const ByteVector& v) {
             return photo_then(motion_photo_xmp(micro_video_properties(kVideoSize), {}), 0, v);
         }},
        {"OffsetAndDirectory",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties + " " + micro_video_properties(kVideoSize),
                                                {primary_item(), video_item(video)}),
                               0, v);
         }},
        {"VideoAfterAGainMap", [=](const ByteVector& v) { return hdr_photo_then(v, video); }, true, 2},
        // Listed where it does not lie: dropped, and its listing with it.
        {"LengthReachingIntoThePrimary",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties, {primary_item(), video_item(video + 100)}), 0,
                               v);
         },
         false},
        {"LengthShortOfTheVideo",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties, {primary_item(), video_item(video - 100)}), 0,
                               v);
         },
         false},
        {"OffsetReachingIntoThePrimary",
         [](const ByteVector& v) {
             return photo_then(motion_photo_xmp(micro_video_properties(kVideoSize + 100), {}), 0, v);
         },
         false},
        {"OffsetBeforeTheDirectorysVideo",
         [=](const ByteVector& v) {
             return photo_then(motion_photo_xmp(kMotionPhotoProperties + " " + micro_video_properties(kVideoSize + 10),
                                                {primary_item(), video_item(video)}),
                               10, v);
         },
         false},
        {"PictureThatNoIndexLists",
         [=](const ByteVector& v) {
             const ByteVector gain_map = make_jpeg(quadrants(100, 60, false), {.grey = true});
             ByteVector after = gain_map;
             after.insert(after.end(), v.begin(), v.end());
             return photo_then(
                 motion_photo_xmp(
                     kMotionPhotoProperties,
                     {primary_item(), container_item("GainMap", "image/jpeg", static_cast<long long>(gain_map.size())),
                      video_item(video)}),
                 0, after);
         },
         false},
        {"VideoAfterAGainMapLengthWrong", [=](const ByteVector& v) { return hdr_photo_then(v, video + 1); }, false, 2},
    };
}

class MotionPhoto : public ::testing::TestWithParam<MotionPhotoCase> {};

TEST_P(MotionPhoto, VideoCarriedAtTheEndOrDroppedWithItsListing)
{
    const MotionPhotoCase& c = GetParam();
    const ByteVector video = motion_photo_video(kVideoSize);
    const ByteVector source = c.make(video);
    const std::string source_xmp = xmp_of(source);
    const ByteVector output = shrink_picture(source, {40, 40}).bytes;
    const std::string xmp = xmp_of(output);
    const std::vector<ContainerItem> items = container_items(xmp);

    const std::size_t pictures_end = c.carried ? output.size() - kVideoSize : output.size();
    if (c.carried) {
        ASSERT_GT(output.size(), kVideoSize);
        EXPECT_TRUE(std::equal(video.begin(), video.end(), output.end() - kVideoSize))
            << "the video byte for byte at the end";
    }
    // The shrunk pictures, one right after another, up to the video or the end.
    const ByteVector first(output.begin(), output.begin() + pictures_end);
    if (c.pictures == 1) {
        const std::uint8_t end_of_image[] = {0xFF, 0xD9};
        EXPECT_EQ(std::search(first.begin(), first.end(), std::begin(end_of_image), std::end(end_of_image)),
                  first.end() - 2)
            << "one picture before the video";
        EXPECT_EQ(inspect(first).width, 80);
    } else {
        const auto index = read_index(output);
        ASSERT_TRUE(index);
        ASSERT_EQ(index->pictures.size(), 2u);
        EXPECT_EQ(index->pictures[1].start, index->pictures[0].size);
        EXPECT_EQ(index->pictures[1].start + index->pictures[1].size, pictures_end);
        EXPECT_EQ(inspect(slice(output, index->pictures[1])).width, 40);
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[1].length, index->pictures[1].size) << "the gain map's new length";
    }

    const bool listed_in_directory = !container_items(source_xmp).empty();
    const bool listed_by_offset = micro_video_offset(source_xmp).has_value();
    if (c.carried) {
        EXPECT_NE(xmp.find(listed_by_offset ? "GCamera:MicroVideo=\"1\"" : "GCamera:MotionPhoto=\"1\""),
                  std::string::npos)
            << "still a motion photo";
        if (listed_in_directory) {
            ASSERT_EQ(items.size(), c.pictures + 1);
            EXPECT_EQ(items.back().length, kVideoSize);
            for (const ContainerItem& item : items)
                EXPECT_EQ(item.padding, 0u) << "nothing between the pictures and the video";
        }
        if (listed_by_offset) {
            EXPECT_EQ(micro_video_offset(xmp), kVideoSize);
        }
    } else {
        EXPECT_EQ(xmp.find("GCamera:M"), std::string::npos) << "no longer said to be a motion photo: " << xmp;
        EXPECT_EQ(items.size(), c.pictures == 1 ? 0u : 2u) << "the video's item dropped";
    }

    TemporaryFolder folder;
    const std::string path = folder.file("motion.jpg");
    write_bytes(path, output);
    EXPECT_TRUE(exiftool_values(path, "Warning").empty()) << exiftool_values(path, "Warning").front();
    if (c.carried && listed_in_directory) {
        EXPECT_EQ(exiftool_values(path, "DirectoryItemLength").back(), std::to_string(kVideoSize));
    }
    if (c.carried && listed_by_offset) {
        EXPECT_EQ(exiftool_values(path, "MicroVideoOffset"), std::vector<std::string>{std::to_string(kVideoSize)});
    }
    if (c.pictures == 1) {  // exiftool finds a video right after the picture
        EXPECT_EQ(exiftool_binary(path, "EmbeddedVideo", "-ee"), c.carried ? video : ByteVector{});
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MotionPhoto, ::testing::ValuesIn(motion_photo_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(MotionPhoto, LeftAsItIsAtFullSize)
{
    const ByteVector video = motion_photo_video(kVideoSize);
    EXPECT_TRUE(shrink_picture(hdr_photo_then(video, kVideoSize), {100, 100}).unchanged);
}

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
