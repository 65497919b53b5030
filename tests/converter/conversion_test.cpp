// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Converting real files through the program: size, format, frames,
// transparency, orientation tag, colour profile and permissions survive.
#include "converter_process.h"
#include "picture_fixtures.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace pictograve::convert::testing {
namespace {

// How colours are checked: by every RGB channel, by luma only, or not at all.
enum class Colours { Rgb, Grey, Skip };

// One fixture with its shrink percents and everything the result must show. The defaults fit an
// opaque single-frame picture compared in RGB within 24 levels.
struct ConversionCase {
    std::string name;
    std::function<ByteVector()> make;
    int width_percent;
    int height_percent;
    std::string format;
    int frames = 1;
    bool transparency = false;
    bool exif = false;
    bool icc = false;
    Colours colours = Colours::Rgb;
    int tolerance = 24;
    int colour_type = -1;  // PNG: expected colour type of the result, -1 to skip
    int bit_depth = 0;     // PNG per sample, BMP per pixel; 0 to skip
};

constexpr int kWidth = 200;
constexpr int kHeight = 120;

RgbaPicture opaque()
{
    return quadrants(kWidth, kHeight, false);
}
RgbaPicture see_through()
{
    return quadrants(kWidth, kHeight, true);
}

// Rounds to the nearest pixel and never goes below 1. For example, 73% of 200 is (14600 + 50) /
// 100 = 146, and 1% of 30 is 80 / 100 = 0, which is raised to 1.
int scaled(int side, int percent)
{
    return std::max(1, (side * percent + 50) / 100);
}

int grey(int r, int g, int b)
{
    // Luma with weights summing to 1000, rounded to the nearest value; pure red 255 gives (76245 +
    // 500) / 1000 = 76.
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

void expect_near(const std::array<int, 4>& actual, std::array<int, 4> expected, int tolerance, Colours colours,
                 const std::string& where)
{
    if (colours == Colours::Grey) {
        EXPECT_NEAR(grey(actual[0], actual[1], actual[2]), grey(expected[0], expected[1], expected[2]), tolerance)
            << where;
    } else {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " channel " << c;
    }
    // Alpha is always compared within 8, whatever the colour tolerance is.
    EXPECT_NEAR(actual[3], expected[3], 8) << where << " alpha";
}

void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, ShrinksInPlaceKeepingFormatAndMetadata)
{
    const ConversionCase& c = GetParam();
    TemporaryFolder folder;
    // The extension is the case name, so the "jpg" case writes a PNG under a .jpg name. The mode
    // is set to 0640 to check that it survives.
    const std::string path = folder.file("picture." + c.name);
    const ByteVector original = c.make();
    write_bytes(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const PictureFacts before = inspect(original);

    const ProcessResult result =
        run_converter({"-resize", std::to_string(c.width_percent) + "%", std::to_string(c.height_percent) + "%", path});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");

    const PictureFacts after = inspect(read_bytes(path));
    EXPECT_EQ(after.format, c.format);
    // Expected sizes come from the sides read before conversion, not from kWidth and kHeight.
    EXPECT_EQ(after.width, scaled(before.width, c.width_percent));
    EXPECT_EQ(after.height, scaled(before.height, c.height_percent));
    EXPECT_EQ(after.frames, c.frames);
    EXPECT_EQ(after.transparency, c.transparency);
    if (c.colour_type >= 0) {
        EXPECT_EQ(after.colour_type, c.colour_type);
    }
    if (c.bit_depth > 0) {
        EXPECT_EQ(after.bit_depth, c.bit_depth);
    }
    // The EXIF block must come out byte for byte as exif_with_orientation(6) when the case has
    // one, and be absent otherwise.
    EXPECT_EQ(after.exif, c.exif ? exif_with_orientation(6) : ByteVector{});
    // Checks the fixture itself: it must have an ICC profile exactly when the case says so. The
    // result must then keep that profile unchanged.
    EXPECT_EQ(!before.icc.empty(), c.icc) << "fixture";
    EXPECT_EQ(after.icc, before.icc);
    // Only GIF and WebP are checked for frame delays and loop counts.
    if (c.format == "gif" || c.format == "webp") {
        EXPECT_EQ(after.delays, before.delays);
        EXPECT_EQ(after.loops, before.loops);
    }
    if (c.colours != Colours::Skip) {
        const RgbaPicture& shrunk = after.first_frame;
        // Transparent sources other than GIF are expected at half alpha in the bottom left. GIF
        // pixels are either fully transparent or opaque, so that corner is skipped for a
        // transparent GIF.
        const int half_alpha = c.transparency && c.format != "gif" ? 128 : 255;
        // Samples at 20% and 80% of each side stay inside one quadrant after the shrink.
        expect_near(colour_at(shrunk, 0.2, 0.2), {255, 0, 0, 255}, c.tolerance, c.colours, "top left");
        expect_near(colour_at(shrunk, 0.8, 0.2), {0, 255, 0, 255}, c.tolerance, c.colours, "top right");
        if (!c.transparency || c.format != "gif")
            expect_near(colour_at(shrunk, 0.2, 0.8), {0, 0, 255, half_alpha}, c.tolerance, c.colours, "bottom left");
        if (c.transparency)
            EXPECT_EQ(colour_at(shrunk, 0.8, 0.8)[3], 0) << "bottom right stays transparent";
        else
            expect_near(colour_at(shrunk, 0.8, 0.8), {255, 255, 255, 255}, c.tolerance, c.colours, "bottom right");
    }

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Permission bits must survive the in-place rewrite.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The folder must hold only the picture afterwards, so no working file is left behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture." + c.name});
}

ConversionCase jpeg_case(std::string name, JpegOptions options, int wp, int hp)
{
    // JPEG is lossy, so colours get 40 levels of tolerance, and grey JPEGs are compared by luma.
    ConversionCase c{name, [options] { return make_jpeg(opaque(), options); }, wp, hp, "jpeg"};
    c.exif = options.with_exif;
    c.icc = options.with_icc;
    c.colours = options.grey ? Colours::Grey : Colours::Rgb;
    c.tolerance = 40;
    return c;
}

// Colour type and depth a PNG keeps: 1/2/4-bit grey widen to 8 bits, a
// transparent colour becomes an alpha channel, palettes stay palettes.
std::pair<int, int> kept_png_type(PngKind kind)
{
    switch (kind) {
    case PngKind::Grey1:
    case PngKind::Grey8: return {0, 8};
    case PngKind::GreyAlpha8: return {4, 8};
    case PngKind::Rgb8: return {2, 8};
    case PngKind::Rgba8:
    case PngKind::RgbTransparentColour: return {6, 8};
    case PngKind::Rgb16: return {2, 16};
    case PngKind::Rgba16: return {6, 16};
    case PngKind::Palette:
    // Palettes return a depth of 0, which skips the depth check.
    case PngKind::PaletteAlpha: return {3, 0};
    }
    // Not reached for the kinds listed above; -1 skips the colour type check.
    return {-1, 0};
}

ConversionCase png_case(std::string name, PngOptions options, int wp, int hp, bool transparency,
                        Colours colours = Colours::Rgb)
{
    // A transparent colour key or palette alpha starts from the opaque picture while the case
    // still expects transparency. That transparency can only come from how make_png writes those
    // kinds.
    const bool alpha_source =
        transparency && options.kind != PngKind::RgbTransparentColour && options.kind != PngKind::PaletteAlpha;
    ConversionCase c{name,
                     [options, alpha_source] { return make_png(alpha_source ? see_through() : opaque(), options); }, wp,
                     hp, "png"};
    c.transparency = transparency;
    c.icc = options.with_icc;
    c.exif = options.with_exif;
    c.colours = colours;
    // Colour type and depth expected in the result.
    std::tie(c.colour_type, c.bit_depth) = kept_png_type(options.kind);
    return c;
}

std::vector<ConversionCase> all_cases()
{
    std::vector<ConversionCase> cases;
    cases.push_back(jpeg_case("jpeg-exif-icc",
                              {.quality = 90, .grey = false, .progressive = false, .with_exif = true, .with_icc = true},
                              40, 40));
    cases.push_back(
        jpeg_case("jpeg-grey",
                  {.quality = 80, .grey = true, .progressive = false, .with_exif = false, .with_icc = false}, 25, 60));
    cases.push_back(
        jpeg_case("jpeg-progressive",
                  {.quality = 75, .grey = false, .progressive = true, .with_exif = false, .with_icc = false}, 73, 73));
    // Keeps the width at 100% and halves the height, so only one side changes.
    cases.push_back(jpeg_case(
        "jpeg-one-side", {.quality = 90, .grey = false, .progressive = false, .with_exif = false, .with_icc = false},
        100, 50));

    cases.push_back(png_case("png-rgba-icc-exif",
                             {.kind = PngKind::Rgba8, .interlaced = false, .with_icc = true, .with_exif = true}, 40, 40,
                             true));
    cases.push_back(png_case("png-rgb16", {.kind = PngKind::Rgb16}, 50, 30, false));
    cases.push_back(png_case("png-rgba16", {.kind = PngKind::Rgba16}, 40, 40, true));
    cases.push_back(png_case("png-grey1", {.kind = PngKind::Grey1}, 40, 40, false, Colours::Skip));
    cases.push_back(png_case("png-grey8-icc", {.kind = PngKind::Grey8, .interlaced = false, .with_icc = true}, 40, 40,
                             false, Colours::Grey));
    cases.push_back(png_case("png-grey-alpha", {.kind = PngKind::GreyAlpha8}, 40, 40, true, Colours::Grey));
    cases.push_back(png_case("png-palette", {.kind = PngKind::Palette}, 40, 40, false));
    cases.push_back(png_case("png-palette-alpha", {.kind = PngKind::PaletteAlpha}, 40, 40, true, Colours::Skip));
    cases.push_back(png_case("png-interlaced", {.kind = PngKind::Rgb8, .interlaced = true}, 33, 17, false));
    cases.push_back(
        png_case("png-transparent-colour", {.kind = PngKind::RgbTransparentColour}, 40, 40, true, Colours::Skip));

    // Three frames with delay 7 and loop count 0; the result must keep three frames and the
    // source's delays and loops.
    ConversionCase animation{
        "gif-animation",
        [] {
            return make_gif({opaque(), opaque(), opaque()}, {.delay = 7, .loops = 0, .transparent_corner = false});
        },
        40,
        40,
        "gif",
        3};
    cases.push_back(animation);
    // Two see-through frames with a transparent corner, shrunk to 50% by 25%; two frames and
    // transparency are expected.
    ConversionCase transparent_gif{
        "gif-transparent",
        [] {
            return make_gif({see_through(), see_through()}, {.delay = 12, .loops = 3, .transparent_corner = true});
        },
        50,
        25,
        "gif",
        2,
        true};
    cases.push_back(transparent_gif);
    // No loop count is given; the result's loops must match whatever inspect reads from the
    // source.
    cases.push_back(
        {"gif-still", [] { return make_gif({opaque()}, {.delay = 0, .loops = std::nullopt}); }, 40, 40, "gif", 1});

    // BMP depth is kept: 24 stays 24, and the 32-bit source with alpha stays 32.
    ConversionCase bmp24{"bmp24", [] { return make_bmp(opaque(), 24); }, 40, 40, "bmp"};
    bmp24.bit_depth = 24;
    cases.push_back(bmp24);
    ConversionCase bmp32{"bmp32-alpha", [] { return make_bmp(see_through(), 32); }, 40, 60, "bmp"};
    bmp32.transparency = true;
    bmp32.bit_depth = 32;
    cases.push_back(bmp32);

    ConversionCase webp_lossy{"webp-lossy-icc-exif",
                              [] {
                                  WebpOptions options;
                                  options.with_icc = options.with_exif = true;
                                  return make_webp({opaque()}, options);
                              },
                              40, 40, "webp"};
    webp_lossy.icc = webp_lossy.exif = true;
    webp_lossy.tolerance = 40;
    cases.push_back(webp_lossy);
    ConversionCase webp_lossless{"webp-lossless-alpha",
                                 [] {
                                     WebpOptions options;
                                     options.lossless = true;
                                     return make_webp({see_through()}, options);
                                 },
                                 50, 30, "webp"};
    webp_lossless.transparency = true;
    cases.push_back(webp_lossless);
    // Three 120 ms frames with loop count 2 that alternate see-through and opaque pictures;
    // transparency is expected.
    ConversionCase webp_animation{
        "webp-animation",
        [] {
            return make_webp({see_through(), opaque(), see_through()},
                             {.lossless = false, .with_icc = false, .with_exif = false, .frame_ms = 120, .loops = 2});
        },
        40,
        40,
        "webp",
        3,
        true};
    webp_animation.tolerance = 40;
    cases.push_back(webp_animation);

    // Named as something else: the content decides the format.
    cases.push_back({"jpg", [] { return make_png(opaque(), {.kind = PngKind::Rgb8}); }, 40, 40, "png"});
    // 1 percent of a small picture is still at least one pixel.
    cases.push_back({"one-pixel", [] { return make_jpeg(quadrants(30, 20, false)); }, 1, 1, "jpeg", 1, false, false,
                     false, Colours::Skip});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, ConversionTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "jpeg-exif-icc" becomes "jpeg_exif_icc"; the file names keep their
                             // dashes.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Every picture of an icon shrinks to the percents of its own size, in its
// own kind and place; bitmaps come back as 32 bits with alpha and a matching
// mask. The 256-pixel picture is listed as 0 in the directory, both when it
// is read and when a side stays 256.
struct IconCase {
    std::string name;
    int width_percent;
    int height_percent;
};

void PrintTo(const IconCase& c, std::ostream* out)
{
    *out << c.name;
}

class IconConversionTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconConversionTest, ShrinksEveryPictureInItsOwnKind)
{
    const IconCase& c = GetParam();
    // Each source remembers its kind and side so that each result can be checked against its own
    // source.
    struct Source {
        bool png;
        int side;
        ByteVector bytes;
    };
    // The sides are 32, 64, 40 and 256; at 50% they become 16, 32, 20 and 128.
    const std::vector<Source> sources = {
        {false, 32, make_icon_bitmap(quadrants(32, 32, true), 32)},
        {true, 64, make_png(quadrants(64, 64, true), {.kind = PngKind::Rgba8})},
        {false, 40, make_icon_bitmap(quadrants(40, 40, true), 24)},  // transparent only through its mask
        {true, 256, make_png(quadrants(256, 256, true), {.kind = PngKind::Rgba8})},
    };
    std::vector<ByteVector> pictures;
    for (const Source& source : sources)
        pictures.push_back(source.bytes);
    TemporaryFolder folder;
    const std::string path = folder.file("icons.ico");
    write_bytes(path, make_ico(pictures));
    // The inspector reports the directory's 0 as 256, which confirms that the fixture wrote a
    // 256-pixel entry.
    ASSERT_EQ(inspect(read_bytes(path)).icons.at(3).listed_width, 256) << "fixture";

    const ProcessResult result =
        run_converter({"-resize", std::to_string(c.width_percent) + "%", std::to_string(c.height_percent) + "%", path});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"icons.ico"});

    const PictureFacts after = inspect(read_bytes(path));
    ASSERT_EQ(after.format, "ico");
    ASSERT_EQ(after.icons.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const IconFacts& icon = after.icons[i];
        const std::string which = "picture " + std::to_string(i + 1);
        EXPECT_EQ(icon.png, sources[i].png) << which;
        // Each picture scales from its own side. In full_width_half_height, the 256 PNG stays 256
        // wide and becomes 128 high.
        EXPECT_EQ(icon.picture.width, scaled(sources[i].side, c.width_percent)) << which;
        EXPECT_EQ(icon.picture.height, scaled(sources[i].side, c.height_percent)) << which;
        // The directory entry must match the real size, 256 included.
        EXPECT_EQ(icon.listed_width, icon.picture.width) << which;
        EXPECT_EQ(icon.listed_height, icon.picture.height) << which;
        if (!icon.png) {
            // Every bitmap, the 24-bit one included, must come back at 32 bits with a mask that
            // agrees with its alpha.
            EXPECT_EQ(icon.bit_depth, 32) << which;
            EXPECT_TRUE(icon.mask_matches_alpha) << which;
        }
        expect_near(colour_at(icon.picture, 0.2, 0.2), {255, 0, 0, 255}, 24, Colours::Rgb, which + " top left");
        expect_near(colour_at(icon.picture, 0.8, 0.2), {0, 255, 0, 255}, 24, Colours::Rgb, which + " top right");
        // The 24-bit bitmap, whose transparency came only from its mask, must also keep this
        // corner at alpha 0.
        EXPECT_EQ(colour_at(icon.picture, 0.8, 0.8)[3], 0) << which << " bottom right stays transparent";
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, IconConversionTest,
                         ::testing::Values(IconCase{"half", 50, 50}, IconCase{"full_width_half_height", 100, 50}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return info.param.name; });

TEST(Conversion, FullSizeLeavesTheFileAsItIs)
{
    TemporaryFolder folder;
    const std::string path = folder.file("same.jpg");
    const ByteVector original = make_jpeg(opaque(), {.quality = 95});
    write_bytes(path, original);
    const ProcessResult result = run_converter({"-resize", "100%", "100%", path});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // At 100% both ways, the file must keep its exact bytes.
    EXPECT_EQ(read_bytes(path), original);
}

TEST(Conversion, FileNameStartingWithDashAfterEndOfOptions)
{
    TemporaryFolder folder;
    const std::string name = "-dash.png";
    write_bytes(folder.file(name), make_png(opaque(), {.kind = PngKind::Rgb8}));
    ProcessOptions in_folder;
    // Runs inside the folder so the relative name is found, and "--" keeps "-dash.png" from being
    // read as an option.
    in_folder.working_directory = folder.path();
    const ProcessResult result = run_converter({"-resize", "50%", "50%", "--", name}, in_folder);
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // 50% of 200 is exactly 100, so no rounding is involved.
    EXPECT_EQ(inspect(read_bytes(folder.file(name))).width, kWidth / 2);
}

}  // namespace
}  // namespace pictograve::convert::testing
