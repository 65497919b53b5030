// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG XL through the program: every frame shrunk with libjxl, depth, alpha,
// orientation, colour profile and metadata kept, the JPEG reconstruction data
// dropped; bad files refused with the file untouched.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "formats/jxl_codec.h"
#include "jxl_fixtures.h"
#include "picture_fixtures.h"
#include "pixels/resizer.h"
#include "refusal_check.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pictograve::convert::testing {
namespace {

// A fixture for the conversion test, the percentage to shrink it by, and the lowest PSNR in dB
// each frame must reach against an exact resize.
struct JxlCase {
    std::string name;
    std::function<JxlBytes()> make;
    int percent = 50;
    double min_psnr = 30;
};

void PrintTo(const JxlCase& c, std::ostream* out)
{
    *out << c.name;
}

// Rounds half up and never drops below 1: 96 at 50% is 48, and 101 at 40% gives (4040 + 50) / 100
// = 40.
int scaled(int side, int percent)
{
    return std::max(1, (side * percent + 50) / 100);
}

// The source frame shrunk exactly (no encoding) to `width` x `height`.
JxlPixels exact_resize(const JxlPixels& source, int width, int height)
{
    JxlPixels out = source;
    out.width = width;
    out.height = height;
    // With alpha the reference uses Mitchell, otherwise Lanczos3; the thumbnail must land within
    // min_psnr of this reference.
    const bool alpha = source.channels == 2 || source.channels == 4;
    out.samples =
        resize_pixels<std::uint16_t>(source.samples.data(), source.width, source.height, width, height, source.channels,
                                     alpha, alpha ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    return out;
}

// A big-endian TIFF header, one directory pointing to the Exif directory,
// and there the picture's size: the width a SHORT, the height a LONG.
JxlBytes exif_block(int width, int height)
{
    // "MM" and 42 make the header big-endian, and the first directory starts at offset 8, right
    // after it.
    JxlBytes b{'M', 'M', 0, 42, 0, 0, 0, 8};
    // Writes value most significant byte first, taking only its low bytes bytes.
    const auto put = [&b](std::uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const auto entry = [&put](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        // A SHORT sits in the first two bytes of the four-byte value field, so a width of 96 is
        // written as 00 60 00 00.
        put(type == 3 ? value << 16 : value, 4);
    };
    put(1, 2);
    // 8 + 2 + 12 + 4 = 26: the Exif directory begins right after the first directory's count,
    // single entry and next-directory offset; the whole block is 56 bytes.
    entry(0x8769, 4, 8 + 2 + 12 + 4);  // where the Exif directory is
    put(0, 4);
    put(2, 2);
    entry(0xA002, 3, static_cast<std::uint32_t>(width));
    entry(0xA003, 4, static_cast<std::uint32_t>(height));
    put(0, 4);
    return b;
}

bool is_container(const JxlBytes& bytes)
{
    // A container starts with a signature box whose type, in bytes 4 to 8, is "JXL "; a bare
    // codestream fails this test.
    return bytes.size() > 8 && std::string(bytes.begin() + 4, bytes.begin() + 8) == "JXL ";
}

class JxlConversionTest : public ::testing::TestWithParam<JxlCase> {};

TEST_P(JxlConversionTest, ShrinksEveryFrameKeepingWhatAViewerShows)
{
    const JxlCase& c = GetParam();
    TemporaryFolder folder;
    // Told from the bytes: the name says nothing.
    const std::string path = folder.file("photo.png");
    const JxlBytes original = c.make();
    write_bytes(path, original);
    const std::string percent = std::to_string(c.percent) + "%";
    const ProcessResult result = run_converter({"-resize", percent, percent, path});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    // Only the original file name remains: the converter leaves no other file in the folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.png"});

    const JxlBytes output = read_bytes(path);
    EXPECT_EQ(is_container(output), is_container(original));
    const JxlPicture source = read_jxl(original);
    const JxlPicture thumbnail = read_jxl(output);
    const int width = scaled(source.width, c.percent);
    const int height = scaled(source.height, c.percent);
    ASSERT_EQ(thumbnail.width, width);
    ASSERT_EQ(thumbnail.height, height);
    EXPECT_EQ(thumbnail.bits, source.bits);
    EXPECT_EQ(thumbnail.alpha_bits, source.alpha_bits);
    EXPECT_EQ(thumbnail.orientation, source.orientation);
    // Lossless stays lossless, but for a recompressed JPEG: a photo.
    const bool recompressed_jpeg = std::count(source.box_types.begin(), source.box_types.end(), "jbrd") != 0;
    EXPECT_EQ(thumbnail.lossless, source.lossless && !recompressed_jpeg);
    EXPECT_EQ(thumbnail.icc, source.icc);
    EXPECT_EQ(thumbnail.durations, source.durations);
    EXPECT_EQ(thumbnail.xmp, source.xmp);
    if (source.exif.empty()) {
        EXPECT_TRUE(thumbnail.exif.empty());
    } else {
        // Byte for byte, but for the size it records.
        JxlBytes expected = source.exif;
        const JxlBytes block = exif_block(width, height);
        // The block is always 56 bytes for any size, so its bytes at the end of the source Exif
        // box are overwritten with the new size and the rest must match exactly.
        std::copy(block.begin(), block.end(), expected.end() - static_cast<std::ptrdiff_t>(block.size()));
        EXPECT_EQ(thumbnail.exif, expected);
    }
    EXPECT_EQ(std::count(thumbnail.box_types.begin(), thumbnail.box_types.end(), "jbrd"), 0);

    ASSERT_EQ(thumbnail.stored.size(), source.stored.size());
    for (std::size_t i = 0; i < source.stored.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Each stored frame is compared with its own exact resize, so every frame of an animation
        // must be shrunk.
        const JxlPixels expected = exact_resize(source.stored[i], width, height);
        EXPECT_GE(jxl_psnr(thumbnail.stored[i], expected), c.min_psnr);
        if (source.alpha_bits) {
            EXPECT_GE(jxl_alpha_psnr(thumbnail.stored[i], expected), c.min_psnr);
        }
    }
    // Shown as the original is shown: turned and mirrored the same way.
    const bool turned = source.shown.width != source.width;
    ASSERT_EQ(thumbnail.shown.width, turned ? height : width);
    ASSERT_EQ(thumbnail.shown.height, turned ? width : height);
    EXPECT_GE(jxl_psnr(thumbnail.shown, exact_resize(source.shown, thumbnail.shown.width, thumbnail.shown.height)),
              c.min_psnr);
}

JxlBytes jxl_with(const std::function<void(JxlFixture&)>& change)
{
    JxlFixture fixture;
    change(fixture);
    return make_jxl(fixture);
}

const std::string kXmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";

INSTANTIATE_TEST_SUITE_P(
    Jxl, JxlConversionTest,
    ::testing::Values(
        JxlCase{"lossy_8_bit_codestream", [] { return make_jxl({}); }},
        JxlCase{"lossy_8_bit_container", [] { return jxl_with([](JxlFixture& f) { f.container = true; }); }},
        JxlCase{"lossy_16_bit", [] { return jxl_with([](JxlFixture& f) { f.bits = 16; }); }},
        JxlCase{"lossy_odd_size",
                [] {
                    // 101x77 at 40% gives 40x31, a size that needs rounding on both sides.
                    return jxl_with([](JxlFixture& f) {
                        f.width = 101;
                        f.height = 77;
                    });
                },
                40},
        JxlCase{"lossless_8_bit_stays_lossless", [] { return jxl_with([](JxlFixture& f) { f.lossless = true; }); }, 50,
                45},
        JxlCase{"lossless_12_bit",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.lossless = true;
                        f.bits = 12;
                    });
                },
                50, 45},
        JxlCase{"lossy_with_alpha", [] { return jxl_with([](JxlFixture& f) { f.alpha = true; }); }},
        JxlCase{"lossless_16_bit_with_alpha",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.alpha = true;
                        f.lossless = true;
                        f.bits = 16;
                    });
                },
                50, 45},
        JxlCase{"grey", [] { return jxl_with([](JxlFixture& f) { f.grey = true; }); }},
        JxlCase{"grey_with_alpha_lossless",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.grey = true;
                        f.alpha = true;
                        f.lossless = true;
                    });
                },
                50, 45},
        JxlCase{"turned_90_clockwise", [] { return jxl_with([](JxlFixture& f) { f.orientation = 6; }); }},
        JxlCase{"transposed", [] { return jxl_with([](JxlFixture& f) { f.orientation = 5; }); }},
        JxlCase{"mirrored", [] { return jxl_with([](JxlFixture& f) { f.orientation = 2; }); }},
        JxlCase{"exif_and_xmp_carried",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.container = true;
                        f.exif = exif_block(f.width, f.height);
                        f.xmp = kXmp;
                    });
                }},
        JxlCase{"compressed_exif_carried",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.container = true;
                        f.exif = exif_block(f.width, f.height);
                        f.compress_exif = true;
                        // Orientation 8 alongside compressed Exif checks both are kept together.
                        f.orientation = 8;
                    });
                }},
        JxlCase{"icc_profile_lossless",
                [] {
                    return jxl_with([](JxlFixture& f) {
                        f.lossless = true;
                        f.icc = display_p3_profile();
                    });
                },
                50, 45},
        // A profile libjxl knows by name: the lossy pixels come in it.
        JxlCase{"display_p3_lossy", [] { return jxl_with([](JxlFixture& f) { f.icc = display_p3_profile(); }); }},
        JxlCase{"animation_of_3_frames", [] { return jxl_with([](JxlFixture& f) { f.frames = 3; }); }},
        JxlCase{"recompressed_jpeg_loses_its_reconstruction_data",
                [] { return make_jxl_from_jpeg(make_jpeg(quadrants(96, 64, false), {.quality = 95})); }}),
    [](const ::testing::TestParamInfo<JxlCase>& info) { return info.param.name; });

struct BadJxlCase {
    std::string name;
    std::function<JxlBytes()> make;
    // The one-line message the converter must give.
    std::string reason;
};

void PrintTo(const BadJxlCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadJxlTest : public ::testing::TestWithParam<BadJxlCase> {};

TEST_P(BadJxlTest, IsRefusedWithOneLineAndLeftUntouched)
{
    expect_refused_untouched("bad.jxl", GetParam().make(), GetParam().reason);
}

JxlBytes cut(JxlBytes bytes, double keep)
{
    // Keeps the given fraction of the bytes, rounded down: 0.6 of a 1000-byte file leaves 600.
    bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
    return bytes;
}

// Bytes in the middle of the coded picture scrambled: the headers stay sound.
JxlBytes damaged(JxlBytes bytes)
{
    // Overwrites up to 40 bytes starting a third of the way in with i * 37 taken modulo 256,
    // stopping at the end of a short file.
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 40 && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    return bytes;
}

JxlFixture noisy_fixture(bool container)
{
    // 320x240, larger than the default 96x64, so the file has more coded data for cut and damaged
    // to reach.
    JxlFixture f;
    f.width = 320;
    f.height = 240;
    f.container = container;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Jxl, BadJxlTest,
    ::testing::Values(BadJxlCase{"truncated_codestream", [] { return cut(make_jxl(noisy_fixture(false)), 0.6); },
                                 "truncated JPEG XL data"},
                      BadJxlCase{"truncated_container", [] { return cut(make_jxl(noisy_fixture(true)), 0.6); },
                                 "truncated JPEG XL data"},
                      BadJxlCase{"signature_alone",
                                 [] {
                                     // Only the two-byte codestream signature, with no header
                                     // after it.
                                     return JxlBytes{0xFF, 0x0A};
                                 },
                                 "truncated JPEG XL data"},
                      BadJxlCase{"damaged_codestream", [] { return damaged(make_jxl(noisy_fixture(false))); },
                                 "damaged JPEG XL data"},
                      // Refused from the header, before libjxl decodes anything.
                      BadJxlCase{"over_the_pixel_limit", [] { return make_jxl_claiming(20000, 20000); },
                                 "picture too large: 20000x20000 is more than 268435456 pixels"},
                      BadJxlCase{"over_the_memory_ceiling", [] { return make_jxl_claiming(12000, 12000); },
                                 "picture too large: converting it needs"}),
    [](const ::testing::TestParamInfo<BadJxlCase>& info) { return info.param.name; });

// Limits the program never lowers, lowered to reach each refusal with a
// small picture.
TEST(JxlLimits, AreCheckedFromTheHeaders)
{
    const JxlBytes picture = make_jxl({});
    const JxlBytes animation = jxl_with([](JxlFixture& f) { f.frames = 3; });
    // Returns the refusal text, or "converted" when shrinking succeeds.
    const auto reason = [](const JxlBytes& bytes, const Limits& limits) {
        try {
            shrink_jxl(bytes, {50, 50}, limits);
        } catch (const ConversionError& error) {
            return std::string(error.what());
        }
        return std::string("converted");
    };
    // The picture has 96 x 64 = 6144 pixels, one over the limit set here.
    EXPECT_EQ(reason(picture, {.max_pixels = 96 * 64 - 1}), "picture too large: 96x64 is more than 6143 pixels");
    // rfind at position 0 returning 0 is a prefix test, since the rest of the message is not fixed
    // here.
    EXPECT_EQ(reason(picture, {.max_side = 95}).rfind("picture too large: 96x64 has a side longer than 95", 0), 0u);
    EXPECT_EQ(reason(picture, {.max_memory_bytes = 80'000}).rfind("picture too large: converting it needs", 0), 0u);
    EXPECT_EQ(reason(animation, {.max_frames = 2}), "picture too large: more than 2 frames");
    // A compressed Exif box of a few hundred bytes that inflates to 1 MB.
    const JxlBytes inflating = jxl_with([](JxlFixture& f) {
        f.container = true;
        f.exif.assign(1 << 20, 0);
        f.compress_exif = true;
    });
    // A small file proves the refusal comes from the inflated size of the Exif box, not from its
    // stored size.
    ASSERT_LT(inflating.size(), 10'000u);
    EXPECT_EQ(reason(inflating, {.max_memory_bytes = 500'000}).rfind("picture too large: converting it needs", 0), 0u);
    // Three frames of 6144 pixels make 18432, above 12288, though no single frame is over any
    // limit.
    EXPECT_EQ(reason(animation, {.max_total_pixels = 2 * 96 * 64}), "picture too large: more than 12288 pixels in all");
}

// At 100% every frame is decoded, to check it, and the file is kept as it is.
TEST(JxlWholeSize, IsCheckedAndLeftAsItIs)
{
    const ShrinkResult kept = shrink_jxl(jxl_with([](JxlFixture& f) { f.frames = 2; }), {100, 100}, {});
    // An unchanged result with empty bytes leaves the file as it was.
    EXPECT_TRUE(kept.unchanged);
    EXPECT_TRUE(kept.bytes.empty());
    // A truncated container is still refused at 100%, since every frame is decoded to check it.
    EXPECT_THROW(shrink_jxl(cut(make_jxl(noisy_fixture(true)), 0.6), {100, 100}, {}), ConversionError);
}

TEST(JxlLibrary, MissingLibraryNamesThePackage)
{
    try {
        // The fourth argument names a library file that is not installed; the call must throw
        // rather than convert, and the message names the package.
        shrink_jxl(make_jxl({}), {50, 50}, {}, "libjxl-not-installed.so.0.7");
        FAIL() << "converted without the library";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "JPEG XL pictures need the libjxl0.7 package");
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
