// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Outputs too large to hold go to the new file as they are made: the file
// layer's replacement written in pieces, and a PNG above the streaming bound.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "files/file_replacer.h"
#include "files/folder_entry.h"
#include "files/input_file.h"
#include "formats/png_codec.h"
#include "gif_memory_io.h"
#include "picture_fixtures.h"
#include "png_fixtures.h"
#include "program/shrink.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pictograve::convert::testing {
namespace {

ByteVector counting_bytes(std::size_t count, std::uint8_t first)
{
    ByteVector bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i * 7 + i / 251);
    return bytes;
}

struct ReplacementCase {
    const char* name;
    // Writes to the replacement and returns what the file should then hold;
    // nothing when it is not committed and the original must stay.
    std::function<std::optional<ByteVector>(FileReplacement&, const struct stat&)> run;
};

// Pieces small and large (past the replacement's buffer), a truncation
// inside what is buffered and inside what reached the file, an empty
// replacement, and every way of not committing.
const ReplacementCase kReplacementCases[] = {
    {"PiecesAndATruncationInsideTheFile",
     [](FileReplacement& out, const struct stat& original) -> std::optional<ByteVector> {
         const ByteVector big = counting_bytes(700 << 10, 1);
         const ByteVector small = counting_bytes(1000, 9);
         out.write(small);
         out.write(big);
         out.truncate(300 << 10);
         out.write(small);
         out.commit(original);
         ByteVector expected = small;
         expected.insert(expected.end(), big.begin(), big.begin() + (300 << 10) - small.size());
         expected.insert(expected.end(), small.begin(), small.end());
         return expected;
     }},
    {"ATruncationInsideTheBuffer",
     [](FileReplacement& out, const struct stat& original) -> std::optional<ByteVector> {
         const ByteVector bytes = counting_bytes(5000, 3);
         out.write(bytes);
         out.truncate(10);
         EXPECT_EQ(out.size(), 10u);
         out.write(bytes);
         out.commit(original);
         ByteVector expected(bytes.begin(), bytes.begin() + 10);
         expected.insert(expected.end(), bytes.begin(), bytes.end());
         return expected;
     }},
    {"HeaderOverwrittenInTheFileAndAcrossIntoTheBuffer",
     [](FileReplacement& out, const struct stat& original) -> std::optional<ByteVector> {
         ByteVector expected = counting_bytes(300 << 10, 2);  // past the buffer: straight to the file
         out.write(expected);
         const ByteVector tail = counting_bytes(1000, 4);
         out.write(tail);
         expected.insert(expected.end(), tail.begin(), tail.end());
         const ByteVector patch = {'p', 'a', 't', 'c', 'h', '!', '!', '!'};
         out.overwrite(4, patch);
         out.overwrite((300 << 10) - 4, patch);
         out.commit(original);
         std::copy(patch.begin(), patch.end(), expected.begin() + 4);
         std::copy(patch.begin(), patch.end(), expected.begin() + (300 << 10) - 4);
         return expected;
     }},
    {"NothingWritten",
     [](FileReplacement& out, const struct stat& original) -> std::optional<ByteVector> {
         out.commit(original);
         return ByteVector{};
     }},
    {"AbandonedAfterWriting",
     [](FileReplacement& out, const struct stat&) -> std::optional<ByteVector> {
         out.write(counting_bytes(600 << 10, 5));
         out.abandon();
         return std::nullopt;
     }},
    {"DestroyedWithoutCommitting",
     [](FileReplacement& out, const struct stat&) -> std::optional<ByteVector> {
         out.write(counting_bytes(600 << 10, 5));
         return std::nullopt;
     }},
};

class Replacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, HoldsWhatWasWrittenOrLeavesTheOriginal)
{
    TemporaryFolder folder;
    const std::string path = folder.file("photo.png");
    const ByteVector original = {'o', 'l', 'd'};
    write_bytes(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const FolderEntry entry(path);
    const InputFile input(entry.folder(), entry.name());

    std::optional<ByteVector> expected;
    {
        FileReplacement replacement(entry.folder(), entry.name());
        expected = GetParam().run(replacement, input.status());
    }
    EXPECT_EQ(read_bytes(path), expected.value_or(original));
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.png"});
}

INSTANTIATE_TEST_SUITE_P(FileReplacement, Replacement, ::testing::ValuesIn(kReplacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 16-bit RGBA pictures whose thumbnails at 99% (2970 x 2970 x 8 bytes) are
// over the 64 MiB above which a PNG is compressed as it is resampled.
constexpr std::uint32_t kSide = 3000;
constexpr int kThumbnailSide = 2970;

ByteVector streamed_png(const std::function<std::uint16_t(std::uint32_t x, std::uint32_t y, int channel)>& sample)
{
    return assemble_png({.width = kSide, .height = kSide, .bit_depth = 16, .colour_type = 6},
                        [&](std::uint32_t y, std::uint8_t* row) {
                            for (std::uint32_t x = 0; x < kSide; ++x)
                                for (int c = 0; c < 4; ++c) {
                                    const std::uint16_t value = c == 3 ? 0xffff : sample(x, y, c);
                                    row[x * 8 + c * 2] = static_cast<std::uint8_t>(value >> 8);
                                    row[x * 8 + c * 2 + 1] = static_cast<std::uint8_t>(value);
                                }
                        });
}

// Led by `noisy_rows` rows of noise, which make the encoder give up full
// matching after the first mebibyte; the rest one flat colour.
ByteVector noise_led_png(std::uint32_t noisy_rows)
{
    std::mt19937 random(18);
    std::vector<std::uint16_t> noise(kSide * 4 + 4096);
    for (auto& value : noise)
        value = static_cast<std::uint16_t>(random());
    return streamed_png([&](std::uint32_t x, std::uint32_t y, int c) -> std::uint16_t {
        return y < noisy_rows ? noise[x * 4 + c + y % 4096] : static_cast<std::uint16_t>(0x3000 + 0x1111 * c);
    });
}

// Small bricks: repeats farther than the row above, which only full
// matching finds, so its much smaller file replaces the one written.
ByteVector bricks_png()
{
    return streamed_png([](std::uint32_t x, std::uint32_t y, int c) -> std::uint16_t {
        const bool mortar = y % 8 == 7 || (x + y / 8 % 2 * 8) % 16 == 15;
        return mortar ? 0x2020 : static_cast<std::uint16_t>(0x9000 + 0x1800 * c);
    });
}

std::array<double, 4> mean_colour(const std::vector<std::uint8_t>& rgba)
{
    std::array<double, 4> sums{};
    for (std::size_t i = 0; i < rgba.size(); ++i)
        sums[i % 4] += rgba[i];
    for (double& sum : sums)
        sum /= static_cast<double>(rgba.size() / 4);
    return sums;
}

struct StreamedCase {
    const char* name;
    std::function<ByteVector()> make;
    bool full_matching_kept;
};

const StreamedCase kStreamedCases[] = {
    {"FlatLedByNoise", [] { return noise_led_png(200); }, false},
    {"Bricks", bricks_png, true},
};

void PrintTo(const StreamedCase& streamed, std::ostream* out)
{
    *out << streamed.name;
}
void PrintTo(const ReplacementCase& replacement, std::ostream* out)
{
    *out << replacement.name;
}

class StreamedPng : public ::testing::TestWithParam<StreamedCase> {};

// Each reads back whole with its source's colours, and writing it to the
// file as it is made gives the same bytes as holding it.
TEST_P(StreamedPng, ConvertsAndReadsBackTheSameAsHeldInMemory)
{
    const ByteVector source = GetParam().make();
    const ShrinkResult held = shrink_picture(source, {99, 99});
    ASSERT_FALSE(held.unchanged);
    // One file, ending at its end chunk: a first try replaced by a smaller
    // one leaves nothing of itself.
    const std::string text(held.bytes.begin(), held.bytes.end());
    EXPECT_EQ(text.find("IEND"), text.size() - 8);
    const std::uint64_t raw = std::uint64_t{kThumbnailSide} * kThumbnailSide * 8;
    if (GetParam().full_matching_kept) {
        EXPECT_LT(held.bytes.size(), raw / 8);  // run-length matching leaves over a quarter
    }
    const std::vector<std::uint8_t> rgba = decode_png_rgba(held.bytes, Limits{});
    ASSERT_EQ(rgba.size(), std::size_t{kThumbnailSide} * kThumbnailSide * 4);
    const std::array<double, 4> mean = mean_colour(rgba);
    const std::array<double, 4> source_mean = mean_colour(decode_png_rgba(source, Limits{}));
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(mean[c], source_mean[c], 1.0) << "channel " << c;

    TemporaryFolder folder;
    const std::string path = folder.file("big.png");
    write_bytes(path, source);
    const ProcessResult converted = run_converter({"-resize", "99%", "99%", path});
    EXPECT_EQ(converted.exit_code, 0) << converted.standard_error;
    EXPECT_EQ(read_bytes(path), held.bytes);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.png"});
}

INSTANTIATE_TEST_SUITE_P(Pictures, StreamedPng, ::testing::ValuesIn(kStreamedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three whole frames of noise in 256 colours: each frame's part of the
// thumbnail is over the replacement's buffer, so it reaches the file before
// the next frame is made.
ByteVector noise_gif()
{
    constexpr int kSide = 1000;
    std::mt19937 random(7);
    GifColorType colours[256];
    for (GifColorType& colour : colours)
        colour = {static_cast<GifByteType>(random()), static_cast<GifByteType>(random()),
                  static_cast<GifByteType>(random())};
    ByteVector bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gif_append, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
    std::vector<GifByteType> row(kSide);
    for (int frame = 0; frame < 3; ++frame) {
        EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
        for (int y = 0; y < kSide; ++y) {
            for (GifByteType& index : row)
                index = static_cast<GifByteType>(random());
            EGifPutLine(gif, row.data(), kSide);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

struct MidwayCase {
    const char* name;
    const char* file_name;
    std::function<ByteVector()> make;
};

void PrintTo(const MidwayCase& midway, std::ostream* out)
{
    *out << midway.name;
}

const MidwayCase kMidwayCases[] = {
    {"PngRows", "big.png", [] { return noise_led_png(600); }},
    {"GifFrames", "moving.gif", noise_gif},
};

class WriteFailingMidway : public ::testing::TestWithParam<MidwayCase> {};

// A write that fails while the output is still being made (the disk full
// after a mebibyte) leaves the original and nothing beside it; with room,
// the same picture converts.
TEST_P(WriteFailingMidway, LeavesTheOriginalAlone)
{
    TemporaryFolder folder;
    const std::string path = folder.file(GetParam().file_name);
    const ByteVector source = GetParam().make();
    write_bytes(path, source);
    ProcessOptions small_disk;
    small_disk.file_size_limit = 1 << 20;
    const ProcessResult result = run_converter({"-resize", "99%", "99%", path}, small_disk);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_error, path + ": cannot write: File too large\n");
    EXPECT_EQ(read_bytes(path), source);
    EXPECT_EQ(folder.names(), std::vector<std::string>{GetParam().file_name});

    const ProcessResult converted = run_converter({"-resize", "99%", "99%", path});
    EXPECT_EQ(converted.exit_code, 0) << converted.standard_error;
    EXPECT_GT(read_bytes(path).size(), std::size_t{1} << 20);
    EXPECT_EQ(folder.names(), std::vector<std::string>{GetParam().file_name});
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailingMidway, ::testing::ValuesIn(kMidwayCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictograve::convert::testing
