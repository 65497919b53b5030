// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The memory backstop: however little memory the converter gets, an
// allocation that fails anywhere (our code or any codec library) ends in
// "picture too large", exit 1 and the file as it was, never in a crash or a
// damaged file. Each picture is converted under a sweep of data limits
// (RLIMIT_DATA, set in the child as `prlimit` would), so allocations fail at
// every stage in turn: reading, decoding, resampling, quantizing, encoding.
#include "converter_process.h"
#include "jxl_fixtures.h"
#include "picture_fixtures.h"
#include "temporary_folder.h"
#include "tiff_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace pictograve::convert::testing {
namespace {

// Noise makes every codec work at full size: nothing compresses away.
RgbaPicture noise(int width, int height, bool with_alpha)
{
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        picture.rgba[i] = (i % 4 == 3 && !with_alpha) ? 255 : static_cast<std::uint8_t>(state >> 23);
    }
    return picture;
}

TiffPagePlan tiff_page(std::uint16_t compression, int width, int height)
{
    TiffPagePlan page;
    page.compression = compression;
    page.width = width;
    page.height = height;
    return page;
}

TiffPagePlan tiled_planes_16_bit()
{
    TiffPagePlan page = tiff_page(COMPRESSION_ADOBE_DEFLATE, 600, 500);
    page.bits = 16;
    page.planar = PLANARCONFIG_SEPARATE;
    page.tile = 64;
    page.predictor = PREDICTOR_HORIZONTAL;
    return page;
}

WebpOptions lossless()
{
    WebpOptions options;
    options.lossless = true;
    return options;
}

WebpOptions animated()
{
    WebpOptions options;
    options.frame_ms = 50;
    return options;
}

JxlFixture jxl_fixture(int width, int height, bool lossless)
{
    JxlFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.alpha = !lossless;
    fixture.lossless = lossless;
    return fixture;
}

struct Case {
    const char* name;
    std::function<ByteVector()> make;
};

void PrintTo(const Case& picture, std::ostream* out)
{
    *out << picture.name;
}

class MemoryBackstop : public ::testing::TestWithParam<Case> {};

TEST_P(MemoryBackstop, EveryFailedAllocationIsARefusalThatLeavesTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more memory than any of these limits";
#endif
    const ByteVector original = GetParam().make();
    TemporaryFolder folder;
    const std::string path = folder.file(GetParam().name);
    int refused = 0;
    bool converted = false;
    // From just above what the program needs to start, up by a fifth each time.
    for (long long limit = 1 << 20; limit < (1ll << 30) && !converted; limit += limit / 5) {
        write_bytes(path, original);
        ProcessOptions options;
        options.data_limit = limit;
        const ProcessResult result = run_converter({"-resize", "50%", "50%", path}, options);
        SCOPED_TRACE("data limit " + std::to_string(limit));
        ASSERT_EQ(result.signal_number, 0) << result.standard_error;
        if (result.exit_code == 0) {
            converted = true;
            const ByteVector result = read_bytes(path);
            const std::string name = GetParam().name;
            EXPECT_GT(name.ends_with(".tif")   ? inspect_tiff(result).pages.at(0).width
                      : name.ends_with(".jxl") ? read_jxl(result).width
                                               : inspect(result).width,
                      0);
            continue;
        }
        ++refused;
        ASSERT_EQ(result.exit_code, 1) << result.standard_error;
        EXPECT_EQ(result.standard_error, path +
                                             ": picture too large: converting it needs more memory than this "
                                             "converter may use\n");
        EXPECT_EQ(read_bytes(path), original);
        EXPECT_EQ(folder.names().size(), 1u);
    }
    EXPECT_TRUE(converted);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachCodec, MemoryBackstop,
    ::testing::Values(
        Case{"baseline.jpg", [] { return make_jpeg(noise(900, 700, false)); }},
        Case{"progressive.jpg", [] { return make_jpeg(noise(900, 700, false), {.progressive = true}); }},
        Case{"rgba.png", [] { return make_png(noise(900, 700, true)); }},
        Case{"palette.png", [] { return make_png(noise(600, 500, true), {.kind = PngKind::Palette}); }},
        Case{"interlaced.png",
             [] { return make_png(noise(600, 500, false), {.kind = PngKind::Rgb16, .interlaced = true}); }},
        Case{"animation.gif",
             [] {
                 return make_gif({noise(400, 300, false), noise(400, 300, false)});
             }},
        Case{"lossy.webp", [] { return make_webp({noise(900, 700, true)}); }},
        Case{"lossless.webp", [] { return make_webp({noise(600, 500, false)}, lossless()); }},
        Case{"animation.webp",
             [] {
                 return make_webp({noise(400, 300, true), noise(400, 300, true)}, animated());
             }},
        Case{"bitmap.bmp", [] { return make_bmp(noise(900, 700, false), 24); }},
        Case{"lzw.tif", [] { return make_tiff({tiff_page(COMPRESSION_LZW, 900, 700)}); }},
        Case{"tiled_planes.tif", [] { return make_tiff({tiled_planes_16_bit()}); }},
        Case{"jpeg_pages.tif",
             [] {
                 TiffPagePlan jpeg = tiff_page(COMPRESSION_JPEG, 640, 480);
                 jpeg.photometric = PHOTOMETRIC_YCBCR;
                 return make_tiff({jpeg, jpeg});
             }},
        // libjxl faults on some failed allocations instead of reporting them.
        Case{"lossy.jxl", [] { return make_jxl(jxl_fixture(600, 400, false)); }},
        Case{"lossless.jxl", [] { return make_jxl(jxl_fixture(400, 300, true)); }},
        Case{"icon.ico",
             [] {
                 return make_ico({make_icon_bitmap(noise(256, 256, true), 32), make_png(noise(256, 256, true))});
             }}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace pictograve::convert::testing
