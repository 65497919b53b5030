// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every way a conversion can fail leaves the file byte for byte as it was,
// nothing else in its folder, and one line on standard error.
#include "converter_process.h"
#include "picture_fixtures.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace pictograve::convert::testing {
namespace {

// Runs the converter on broken, oversized, unsupported, missing or unwritable pictures and checks
// that each refusal leaves the folder as it was. The claiming helpers start from a valid 64x48
// picture and overwrite only the size fields of its header, so the converter must reject the size
// rather than stumble on bad data. Each failure must exit nonzero and print exactly one line on
// standard error. That line starts with the file's path and, where a fragment is given, contains
// the reason. Other tests produce an unwritable folder, a full disk and a killed process through
// ProcessOptions and signals.
RgbaPicture small_picture()
{
    return quadrants(64, 48, false);
}

void expect_one_line_naming(const std::string& standard_error, const std::string& path,
                            const std::string& reason_part = "")
{
    // ASSERT_FALSE returns from this helper only, so the calling test still runs its later checks.
    ASSERT_FALSE(standard_error.empty());
    // rfind from position 0 succeeds only when the message starts with the path followed by a
    // colon and a space.
    EXPECT_EQ(standard_error.rfind(path + ": ", 0), 0u) << standard_error;
    // The first newline must be the last character, which means one line that ends with a newline.
    EXPECT_EQ(standard_error.find('\n'), standard_error.size() - 1) << standard_error;
    if (!reason_part.empty()) {
        EXPECT_NE(standard_error.find(reason_part), std::string::npos) << standard_error;
    }
}

// Pictures whose headers claim more pixels than may be decoded.
ByteVector png_claiming(std::uint32_t width, std::uint32_t height)
{
    ByteVector png = make_png(small_picture(), {.kind = PngKind::Rgb8});
    // IHDR data starts at 16, after the 8-byte signature and the chunk's length and type; width
    // and height are big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // Refresh the header's checksum so only its size is wrong.
    std::uint32_t crc = 0xFFFFFFFF;
    // Bitwise CRC-32 over the chunk type and its 13 data bytes, bytes 12 to 28, stored big-endian
    // from byte 29.
    for (int i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

ByteVector jpeg_claiming(std::uint16_t width, std::uint16_t height)
{
    ByteVector jpeg = make_jpeg(small_picture());
    // i + 8 < size keeps the four rewritten bytes inside the buffer, and only the first 0xFF 0xC0
    // marker found is changed.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

ByteVector gif_claiming(std::uint16_t width, std::uint16_t height)
{
    ByteVector gif = make_gif({small_picture()});
    // The logical screen size sits little-endian at 6, after the six-byte signature; the frame
    // descriptors are not touched.
    gif[6] = static_cast<std::uint8_t>(width);
    gif[7] = static_cast<std::uint8_t>(width >> 8);
    gif[8] = static_cast<std::uint8_t>(height);
    gif[9] = static_cast<std::uint8_t>(height >> 8);
    return gif;
}

ByteVector bmp_claiming(std::uint32_t width, std::uint32_t height)
{
    ByteVector bmp = make_bmp(small_picture(), 24);
    // Keeping only 54 bytes, the file and info headers, leaves no pixels at all. The case still
    // expects too large, so the size must be refused from the header alone. Width sits at 18 and
    // height at 22, both little-endian.
    bmp.resize(54);
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
        bmp[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return bmp;
}

ByteVector small_icon()
{
    return make_ico(
        {make_icon_bitmap(quadrants(32, 32, true), 32), make_png(small_picture(), {.kind = PngKind::Rgb8})});
}

// Each picture within the limit, together over it.
ByteVector icon_claiming_too_much_in_all()
{
    // Each 16384x16384 picture is 268,435,456 pixels, below the 20000x20000 = 400,000,000 that
    // png_over_limit expects to be refused; five together make 1,342,177,280.
    return make_ico(std::vector<ByteVector>(5, png_claiming(16384, 16384)));
}

ByteVector cursor()
{
    ByteVector bytes = small_icon();
    // Byte 2 of the icon directory is its type: 1 for icons, 2 for cursors.
    bytes[2] = 2;
    return bytes;
}

ByteVector cut(ByteVector bytes, double keep)
{
    // Keeps the leading fraction, rounded down; 0.7 of 1000 bytes leaves 700.
    bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
    return bytes;
}

struct BadFileCase {
    std::string name;
    std::string file_name;
    std::function<ByteVector()> make;
    std::string reason_part;
};

void PrintTo(const BadFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedAndLeftUntouched)
{
    const BadFileCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file(c.file_name);
    const ByteVector original = c.make();
    write_bytes(path, original);

    const ProcessResult result = run_converter({"-resize", "40%", "40%", path});
    EXPECT_NE(result.exit_code, 0);
    expect_one_line_naming(result.standard_error, path, c.reason_part);
    // Unchanged bytes and a folder holding only this one name show that no partial output or
    // temporary file remained.
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{c.file_name});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BadFileTest,
    ::testing::Values(
        BadFileCase{"truncated_jpeg", "cut.jpg", [] { return cut(make_jpeg(small_picture()), 0.6); }, "truncated"},
        BadFileCase{"truncated_png", "cut.png",
                    [] { return cut(make_png(small_picture(), {.kind = PngKind::Rgb8}), 0.5); }, ""},
        BadFileCase{"truncated_gif", "cut.gif",
                    [] {
                        return cut(make_gif({small_picture(), small_picture()}), 0.7);
                    },
                    "truncated"},
        BadFileCase{"truncated_bmp", "cut.bmp", [] { return cut(make_bmp(small_picture(), 24), 0.7); }, "truncated"},
        BadFileCase{"truncated_webp", "cut.webp", [] { return cut(make_webp({small_picture()}), 0.8); }, "WebP"},
        BadFileCase{"text_named_jpg", "notes.jpg", [] { return ByteVector{'h', 'e', 'l', 'l', 'o', '\n'}; },
                    "not a picture"},
        BadFileCase{"zero_bytes", "empty.png", [] { return ByteVector{}; }, "empty"},
        BadFileCase{"png_over_limit", "huge.png", [] { return png_claiming(20000, 20000); }, "too large"},
        BadFileCase{"jpeg_over_limit", "huge.jpg", [] { return jpeg_claiming(65000, 65000); }, "too large"},
        BadFileCase{"gif_over_limit", "huge.gif", [] { return gif_claiming(65535, 65535); }, "too large"},
        BadFileCase{"bmp_over_limit", "huge.bmp", [] { return bmp_claiming(30000, 30000); }, "too large"},
        BadFileCase{"truncated_ico", "cut.ico", [] { return cut(small_icon(), 0.7); }, "truncated"},
        BadFileCase{"ico_bitmap_without_mask", "nomask.ico",
                    [] { return make_ico({cut(make_icon_bitmap(quadrants(32, 32, true), 24), 0.97)}); }, "mask"},
        BadFileCase{"ico_over_limit_in_all", "huge.ico", [] { return icon_claiming_too_much_in_all(); }, "too large"},
        BadFileCase{"cursor", "pointer.cur", [] { return cursor(); }, "not supported"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST(Failure, MissingFileCreatesNothing)
{
    TemporaryFolder folder;
    const std::string path = folder.file("absent.jpg");
    const ProcessResult result = run_converter({"-resize", "40%", "40%", path});
    EXPECT_NE(result.exit_code, 0);
    expect_one_line_naming(result.standard_error, path, "No such file");
    // Besides failing, the converter must not create the absent file or anything else.
    EXPECT_TRUE(folder.names().empty());
}

TEST(Failure, ReadOnlyFolderKeepsTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("locked.png");
    const ByteVector original = make_png(small_picture(), {.kind = PngKind::Rgb8});
    write_bytes(path, original);
    // 0555 removes write permission for everyone. The restricted run also drops the capabilities
    // that let root write past it, and the skip covers the case where that still does not stop
    // writing.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    if (!restriction_denies_writing(folder.path()))
        GTEST_SKIP() << "this process cannot be kept from writing to a read-only folder";

    ProcessOptions restricted;
    restricted.without_override_capabilities = true;
    const ProcessResult result = run_converter({"-resize", "40%", "40%", path}, restricted);
    EXPECT_NE(result.exit_code, 0);
    expect_one_line_naming(result.standard_error, path, "Permission denied");
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"locked.png"});
}

TEST(Failure, FullDiskKeepsTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("big.bmp");
    // 400x300 at 40% gives 160x120, whose 24-bit pixels alone take 160*120*3 = 57,600 bytes.
    const ByteVector original = make_bmp(quadrants(400, 300, false), 24);
    write_bytes(path, original);

    ProcessOptions tiny_disk;
    tiny_disk.file_size_limit = 4096;  // the 160x120 result needs about 57 KB
    const ProcessResult result = run_converter({"-resize", "40%", "40%", path}, tiny_disk);
    EXPECT_NE(result.exit_code, 0);
    expect_one_line_naming(result.standard_error, path, "cannot write");
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.bmp"});
}

// Whenever the signal lands, the folder holds only the file, either as it
// was or completely converted. SIGKILL comes early, while the picture is
// still being decoded; SIGTERM may come at any point.
TEST(Failure, TerminatedConversionLeavesNoTrace)
{
    TemporaryFolder folder;
    const std::string path = folder.file("large.png");
    // 1600x1200 at 16 bits per channel with alpha is 1600*1200*8 = 15,360,000 bytes of pixels.
    const ByteVector original = make_png(quadrants(1600, 1200, true), {.kind = PngKind::Rgba16});
    // Each round starts over from the original file; the 5 ms round sends SIGKILL and the others
    // send SIGTERM.
    for (int delay_ms : {0, 5, 20, 60}) {
        write_bytes(path, original);
        const int pid = start_converter({"-resize", "40%", "40%", path});
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(pid, delay_ms == 5 ? SIGKILL : SIGTERM);
        // Reaps the child, so the folder is checked only after the process has gone.
        wait_for(pid);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"large.png"}) << "after " << delay_ms << " ms";
        const ByteVector now = read_bytes(path);
        // A changed file must be the complete result, and 1600x1200 at 40% is 640x480.
        if (now != original) {
            const PictureFacts facts = inspect(now);
            EXPECT_EQ(facts.width, 640);
            EXPECT_EQ(facts.height, 480);
        }
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
