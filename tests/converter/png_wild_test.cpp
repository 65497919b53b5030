// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// PNG and ICO files from the wild and from attackers: good pictures that
// stretch libpng's defaults are shrunk right, and hostile ones cost bounded
// memory or are refused with one clear line.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "picture_fixtures.h"
#include "png_fixtures.h"
#include "program/shrink.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictograve::convert::testing {
namespace {

constexpr std::uint32_t kStripLength = 2'600'000;  // past libpng's default of a million a side

// A profile libpng accepts on reading with a benign error, and then (before
// benign errors were warnings on writing too) refused to write back: its
// rendering intent is outside the four defined.
ByteVector profile_with_odd_intent()
{
    ByteVector profile = minimal_icc_profile(false);
    profile[67] = 7;
    return profile;
}

RgbaPicture small_quadrants()
{
    return quadrants(64, 48, false);
}

ByteVector png_with_profile(const ByteVector& profile)
{
    static const RgbaPicture picture = small_quadrants();
    return assemble_png({64, 48, 8, 2}, rows_of(picture, false), {iccp_chunk(profile)});
}

ByteVector grey_strip(std::uint32_t width, std::uint32_t height)
{
    return assemble_png({width, height, 8, 0},
                        [width](std::uint32_t, std::uint8_t* row) { std::memset(row, 0x80, width); });
}

// Text chunks that inflate to `each` bytes apiece; none is ever written out.
ByteVector png_with_text_bombs(int count, std::size_t each)
{
    const ByteVector zeros = zlib_of_zeros(each);
    // Keyword, then zTXt's compression method; iTXt's flag, method, and
    // empty language and translated keyword.
    const auto with_header = [&zeros](const std::string& header) {
        ByteVector data(header.begin(), header.end());
        data.resize(header.size() + zeros.size());
        std::copy(zeros.begin(), zeros.end(), data.begin() + static_cast<std::ptrdiff_t>(header.size()));
        return data;
    };
    const ByteVector ztxt = with_header(std::string("Comment\0\0", 9));
    const ByteVector itxt = with_header(std::string("Comment\0\1\0\0\0", 12));
    std::vector<ByteVector> chunks;
    for (int i = 0; i < count; ++i)
        chunks.push_back(png_chunk(i % 2 == 0 ? "zTXt" : "iTXt", i % 2 == 0 ? ztxt : itxt));
    static const RgbaPicture picture = small_quadrants();
    return assemble_png({64, 48, 8, 2}, rows_of(picture, false), chunks, chunks);
}

struct WildCase {
    std::string name;
    std::function<ByteVector()> make;
    int percent;
    int width;
    int height;
    std::function<void(const ByteVector& result)> check = {};
};

void PrintTo(const WildCase& c, std::ostream* out)
{
    *out << c.name;
}

class WildPngTest : public ::testing::TestWithParam<WildCase> {};

TEST_P(WildPngTest, ShrinksToTheRightSizeAndLooks)
{
    const WildCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("picture.png");
    write_bytes(path, c.make());
    const std::string percent = std::to_string(c.percent) + "%";
    const ProcessResult run = run_converter({"-resize", percent, percent, path});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    const ByteVector result = read_bytes(path);
    const DecodedGrey size = decode_png_grey(result);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    if (c.check)
        c.check(result);
}

void expect_quadrant_colours(const ByteVector& result)
{
    const RgbaPicture shrunk = inspect(result).first_frame;
    const std::array<std::array<int, 4>, 4> expected = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
    for (int q = 0; q < 4; ++q) {
        const auto actual = colour_at(shrunk, q % 2 == 0 ? 0.25 : 0.75, q < 2 ? 0.25 : 0.75);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(actual[channel], expected[q][channel], 24) << "quadrant " << q << " channel " << channel;
    }
}

void expect_mid_grey(const ByteVector& result)
{
    const DecodedGrey shrunk = decode_png_grey(result);
    for (const std::uint8_t sample : shrunk.samples)
        ASSERT_EQ(sample, 0x80);
}

INSTANTIATE_TEST_SUITE_P(
    Wild, WildPngTest,
    ::testing::Values(
        WildCase{"profile_with_benign_fault", [] { return png_with_profile(profile_with_odd_intent()); }, 50, 32, 24,
                 [](const ByteVector& result) {
                     EXPECT_EQ(inspect(result).icc, profile_with_odd_intent()) << "the profile is carried as it is";
                     expect_quadrant_colours(result);
                 }},
        WildCase{"wide_strip_at_half", [] { return grey_strip(kStripLength, 10); }, 50, 1'300'000, 5, expect_mid_grey},
        WildCase{"wide_strip_at_3_percent", [] { return grey_strip(kStripLength, 10); }, 3, 78'000, 1, expect_mid_grey},
        WildCase{"tall_strip_at_half", [] { return grey_strip(10, kStripLength); }, 50, 5, 1'300'000, expect_mid_grey},
        WildCase{"text_bombs_skipped", [] { return png_with_text_bombs(8, 7'000'000); }, 50, 32, 24,
                 [](const ByteVector& result) {
                     EXPECT_TRUE(chunk_data(result, "zTXt").empty());
                     EXPECT_TRUE(chunk_data(result, "iTXt").empty());
                     expect_quadrant_colours(result);
                 }}),
    [](const ::testing::TestParamInfo<WildCase>& info) { return info.param.name; });

// libpng's own errors end at our guard and come out as our reasons, inside
// an icon too.
TEST(WildPng, LibraryErrorsBecomeReasons)
{
    const ByteVector good = make_png(small_quadrants(), {.kind = PngKind::Rgb8});
    ByteVector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    ByteVector bad_checksum = good;
    bad_checksum[29] ^= 0xFF;  // the header chunk's checksum
    // The signature and header of a good picture, then image data that is no zlib stream.
    ByteVector bad_stream(good.begin(), good.begin() + 33);
    for (const ByteVector& chunk : {png_chunk("IDAT", ByteVector(200, 0xA5)), png_chunk("IEND", {})})
        bad_stream.insert(bad_stream.end(), chunk.begin(), chunk.end());
    const struct {
        std::string name;
        ByteVector bytes;
        std::string reason;
    } cases[] = {
        {"cut short", cut, "truncated PNG data"},
        {"header checksum", bad_checksum, "damaged PNG data (IHDR: CRC error)"},
        {"image data not zlib", bad_stream, "damaged PNG data ("},
        {"cut short in an icon", make_ico({cut}), "truncated PNG data"},
    };
    for (const auto& c : cases) {
        try {
            shrink_picture(c.bytes, {50, 50});
            ADD_FAILURE() << c.name << ": converted";
        } catch (const ConversionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

std::string refusal(const ByteVector& bytes, ScalePercents percents, const Limits& limits)
{
    try {
        shrink_picture(bytes, percents, limits);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "";
}

// What must be held whole is counted against the memory ceiling before it is
// allocated; what streams is not refused for its size.
TEST(WildPng, MemoryCeilingCountsWhatIsHeld)
{
    const RgbaPicture big = quadrants(1024, 1024, true);
    Limits four_mebibytes;
    four_mebibytes.max_memory_bytes = std::uint64_t{4} << 20;
    const std::string needs = "more than the 4 MB this converter allows";

    EXPECT_NE(
        refusal(make_png(big, {.kind = PngKind::Rgba8, .interlaced = true}), {50, 50}, four_mebibytes).find(needs),
        std::string::npos)
        << "an interlaced picture is held whole";
    EXPECT_EQ(refusal(make_png(big, {.kind = PngKind::Rgba8}), {50, 50}, four_mebibytes), "")
        << "rows stream through the resampler";

    // One side of 4,194,304 at 1%: the rows are small, the resampler's weight
    // tables across are not.
    const ByteVector long_strip = grey_strip(std::uint32_t{1} << 22, 2);
    Limits sixteen_mebibytes;
    sixteen_mebibytes.max_memory_bytes = std::uint64_t{16} << 20;
    EXPECT_NE(refusal(long_strip, {1, 1}, sixteen_mebibytes).find("needs"), std::string::npos);
    EXPECT_EQ(refusal(long_strip, {1, 1}, {}), "");

    // Distinct icon pictures are all held until the file is assembled.
    std::vector<ByteVector> pictures(40, make_icon_bitmap(quadrants(128, 128, true), 32));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i].back() ^= static_cast<std::uint8_t>(i);  // not the same bytes
    EXPECT_NE(refusal(make_ico(pictures), {90, 90}, four_mebibytes).find(needs), std::string::npos);
}

// An icon whose entries all point at the same picture is shrunk once, and
// every entry points at the one shrunk copy.
TEST(WildIco, SharedPictureShrunkOnce)
{
    const ByteVector bitmap = make_icon_bitmap(quadrants(128, 128, true), 32);
    ByteVector ico = make_ico({bitmap});
    constexpr std::uint32_t kEntries = 4096;
    // Rebuild the directory with every entry pointing at the one bitmap.
    ByteVector shared = {
        0, 0, 1, 0, static_cast<std::uint8_t>(kEntries & 0xFF), static_cast<std::uint8_t>(kEntries >> 8)};
    const std::uint32_t offset = 6 + 16 * kEntries;
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        shared.insert(shared.end(), ico.begin() + 6, ico.begin() + 18);  // sizes, colours, planes, bits, length
        for (int shift = 0; shift < 32; shift += 8)
            shared.push_back(static_cast<std::uint8_t>(offset >> shift));
    }
    shared.insert(shared.end(), bitmap.begin(), bitmap.end());

    TemporaryFolder folder;
    const std::string path = folder.file("icons.ico");
    write_bytes(path, shared);
    const ProcessResult run = run_converter({"-resize", "70%", "70%", path});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const ByteVector result = read_bytes(path);
    EXPECT_LT(result.size(), std::size_t{offset} + 90 * 90 * 4 + 2048) << "one shrunk bitmap, not one per entry";
    const PictureFacts facts = inspect(result);
    ASSERT_EQ(facts.icons.size(), kEntries);
    for (const std::uint32_t i : {0u, 1u, kEntries - 1}) {
        EXPECT_EQ(facts.icons[i].listed_width, 90) << i;
        EXPECT_EQ(facts.icons[i].picture.width, 90) << i;
        EXPECT_TRUE(facts.icons[i].mask_matches_alpha) << i;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;  // the sanitizer reserves terabytes of shadow memory
#else
constexpr bool kAddressLimitWorks = true;
#endif

// Converts in a child process allowed `budget` bytes of address space beyond
// what it starts with; returns its exit code: 0 converted, 1 refused, 2 out of memory.
int convert_within(const ByteVector& bytes, ScalePercents percents, std::uint64_t budget)
{
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlimit limit{static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + budget, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        try {
            shrink_picture(bytes, percents);
            _exit(0);
        } catch (const ConversionError&) {
            _exit(1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WildPng, HostilePicturesStayWithinAFewRows)
{
    if (!kAddressLimitWorks)
        GTEST_SKIP() << "address-space limits do not apply under the address sanitizer";
    constexpr std::uint64_t kBudget = std::uint64_t{96} << 20;
    // Text just under libpng's own cap per chunk, 224 MB in all.
    EXPECT_EQ(convert_within(png_with_text_bombs(32, 7'000'000), {50, 50}, kBudget), 0);
    // 16-bit RGBA 4096x4096 at 99%: 128 MB of output samples, compressed as
    // they are made instead of held.
    const std::uint32_t side = 4096;
    const ByteVector deep = assemble_png({side, side, 16, 6}, [side](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint8_t value = (x < side / 2) == (y < side / 2) ? 0xFF : 0x00;
            std::memset(row + x * 8, value, 6);
            std::memset(row + x * 8 + 6, 0xFF, 2);
        }
    });
    EXPECT_EQ(convert_within(deep, {99, 99}, kBudget), 0);

    // The streamed rows arrive whole, in order, with their 16-bit samples.
    const DecodedGrey shrunk = decode_png_grey(shrink_picture(deep, {99, 99}).bytes);
    ASSERT_EQ(shrunk.width, 4055);
    ASSERT_EQ(shrunk.height, 4055);
    const auto at = [&shrunk](int x, int y) { return shrunk.samples[static_cast<std::size_t>(y) * shrunk.width + x]; };
    EXPECT_EQ(at(1000, 1000), 255);
    EXPECT_EQ(at(3000, 1000), 0);
    EXPECT_EQ(at(1000, 3000), 0);
    EXPECT_EQ(at(3000, 3000), 255);
}

}  // namespace
}  // namespace pictograve::convert::testing
