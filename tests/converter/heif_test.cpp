// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC and AVIF through the program: every top-level picture shrunk in its own
// codec, depth, alpha, orientation, metadata and primary kept; bad files
// refused with the file untouched.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "formats/heif_boxes.h"
#include "formats/heif_codec.h"
#include "formats/heif_orientation_writer.h"
#include "heif_fixtures.h"
#include "pixels/resizer.h"
#include "refusal_check.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pictograve::convert::testing {
namespace {

// One kind of picture for the conversion test: how to make its file, the scale given to the
// converter in percent, and the least PSNR each thumbnail must reach.
struct HeifCase {
    std::string name;
    std::function<HeifBytes()> make;
    int percent = 50;
    double min_psnr = 30;
    bool cropped = false;  // has a clean aperture, which the thumbnail applies
};

// Lets GoogleTest print a case by its name instead of by its bytes.
void PrintTo(const HeifCase& c, std::ostream* out)
{
    *out << c.name;
}

int scaled(int side, int percent)
{
    // Rounds half up and never returns less than 1. At 40%, 101 gives (4040 + 50) / 100 = 40, and
    // 77 gives (3080 + 50) / 100 = 31.
    return std::max(1, (side * percent + 50) / 100);
}

// The source picture shrunk exactly (no encoding) to `width` x `height`.
HeifPixels exact_resize(const HeifPixels& source, int width, int height)
{
    // Keeps depth and channel count and resizes the samples with resize_pixels, using Mitchell for
    // four-channel pictures and Lanczos3 otherwise. The result is the reference each thumbnail is
    // measured against.
    HeifPixels out = source;
    out.width = width;
    out.height = height;
    out.samples = resize_pixels<std::uint16_t>(
        source.samples.data(), source.width, source.height, width, height, source.channels, source.channels == 4,
        source.channels == 4 ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    return out;
}

double alpha_psnr(const HeifPixels& a, const HeifPixels& b)
{
    // heif_psnr leaves alpha out, so each alpha sample is copied into all three samples of a
    // three-channel picture and compared there.
    HeifPixels alpha_a = a, alpha_b = b;
    alpha_a.channels = alpha_b.channels = 3;
    alpha_a.samples.clear();
    alpha_b.samples.clear();
    for (std::size_t i = 3; i < a.samples.size(); i += 4) {
        alpha_a.samples.insert(alpha_a.samples.end(), 3, a.samples[i]);
        alpha_b.samples.insert(alpha_b.samples.end(), 3, b.samples[i]);
    }
    return heif_psnr(alpha_a, alpha_b);
}

// A big-endian TIFF header, one directory pointing to the Exif directory,
// and there the picture's size: the width a SHORT, the height a LONG.
HeifBytes exif_block(int width, int height)
{
    // TIFF header: MM for big-endian, then 42, then the first directory at offset 8.
    HeifBytes b{'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto put = [&b](std::uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const auto entry = [&put](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        // A SHORT (type 3) sits in the first two bytes of the 4-byte value field, hence the shift
        // by 16; a LONG fills the whole field.
        put(type == 3 ? value << 16 : value, 4);
    };
    put(1, 2);
    // 26 = 8-byte header + 2-byte entry count + one 12-byte entry + 4-byte next-directory offset,
    // which is where the Exif directory starts.
    entry(0x8769, 4, 8 + 2 + 12 + 4);  // where the Exif directory is
    put(0, 4);
    put(2, 2);
    entry(0xA002, 3, static_cast<std::uint32_t>(width));
    entry(0xA003, 4, static_cast<std::uint32_t>(height));
    put(0, 4);
    return b;
}

// An Exif item as stored (offset word first) with the size fields of its
// block at the end set to `width` x `height`; every other byte as it was.
HeifBytes with_exif_size(HeifBytes item, int width, int height)
{
    const HeifBytes block = exif_block(width, height);
    // The block has the same length whatever the size values, so overwriting the item's tail moves
    // no byte. Any prefix, such as the two bytes in the three-picture case, stays as it was. A
    // shorter item is returned unchanged.
    if (item.size() >= block.size())
        std::copy(block.begin(), block.end(), item.end() - static_cast<std::ptrdiff_t>(block.size()));
    return item;
}

// How each top-level picture stores its colour, in file order, as its
// decoder configuration box says.
std::vector<HeifChroma> chroma_of_pictures(const HeifBytes& file)
{
    const HeifLayout layout = read_heif_layout(file);
    std::vector<HeifChroma> chroma;
    for (std::uint32_t item : heif_top_level_items(file)) {
        const auto found = layout.chroma.find(item);
        // Items without a chroma entry give Unknown, so each file's vector keeps one entry per
        // picture and the two compare position by position.
        chroma.push_back(found == layout.chroma.end() ? HeifChroma::Unknown : found->second);
    }
    return chroma;
}

class HeifConversionTest : public ::testing::TestWithParam<HeifCase> {};

TEST_P(HeifConversionTest, ShrinksEveryPictureKeepingWhatAViewerShows)
{
    const HeifCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("photo.heic");
    const HeifBytes original = c.make();
    write_bytes(path, original);
    const std::string percent = std::to_string(c.percent) + "%";
    const ProcessResult result = run_converter({"-resize", percent, percent, path});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // The folder must hold only photo.heic afterwards, so the conversion leaves no other file
    // beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.heic"});

    const HeifBytes output = read_bytes(path);
    // Bytes 8..11 are the ftyp major brand, which follows the box's size and type.
    EXPECT_EQ(std::string(output.begin() + 8, output.begin() + 12),
              std::string(original.begin() + 8, original.begin() + 12))
        << "main brand";
    EXPECT_EQ(chroma_of_pictures(output), chroma_of_pictures(original)) << "chroma subsampling";
    const std::vector<HeifPicture> before = read_heif(original);
    const std::vector<HeifPicture> after = read_heif(output);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const HeifPicture& source = before[i];
        const HeifPicture& thumbnail = after[i];
        EXPECT_EQ(thumbnail.primary, source.primary);
        EXPECT_EQ(thumbnail.stored.bits, source.stored.bits);
        EXPECT_EQ(thumbnail.stored.channels, source.stored.channels);
        // A cropped source is scaled from its shown size, because its clean aperture is applied;
        // any other source is scaled from its stored size.
        const HeifPixels& region = c.cropped ? source.shown : source.stored;
        const int width = scaled(region.width, c.percent);
        const int height = scaled(region.height, c.percent);
        ASSERT_EQ(thumbnail.exif.size(), source.exif.size());
        for (std::size_t k = 0; k < source.exif.size(); ++k)
            EXPECT_EQ(thumbnail.exif[k], with_exif_size(source.exif[k], width, height)) << "Exif item " << k;
        ASSERT_EQ(thumbnail.stored.width, width);
        ASSERT_EQ(thumbnail.stored.height, height);
        // A cropped thumbnail is sized from the aperture, so it is not compared with a resize of
        // the whole stored picture.
        if (!c.cropped) {
            EXPECT_GE(heif_psnr(thumbnail.stored, exact_resize(source.stored, width, height)), c.min_psnr);
        }
        // Shown as the original is shown: turned and mirrored the same way.
        const bool turned = !c.cropped && source.shown.width != source.stored.width;
        ASSERT_EQ(thumbnail.shown.width, turned ? height : width);
        ASSERT_EQ(thumbnail.shown.height, turned ? width : height);
        const HeifPixels expected_shown = exact_resize(source.shown, thumbnail.shown.width, thumbnail.shown.height);
        EXPECT_GE(heif_psnr(thumbnail.shown, expected_shown), c.min_psnr);
        if (source.stored.channels == 4) {
            EXPECT_GE(alpha_psnr(thumbnail.stored, exact_resize(source.stored, width, height)), c.min_psnr);
        }
    }
}

// A 96x64 picture with a clean aperture of 61x41 whose left and top edges
// (columns 15.., rows 13..) cut through 4:2:0 chroma blocks.
HeifBytes cropped_at_odd_edges()
{
    // A 40-byte clap box: width 61/1, height 41/1, horizontal offset -5/2 and vertical offset 3/2.
    // Horizontally the centre is (96 - 1) / 2 - 2.5 = 45, so the left edge is 45 - 30 = 15.
    // Vertically the centre is (64 - 1) / 2 + 1.5 = 33, so the top edge is 33 - 20 = 13.
    HeifBytes clap{0, 0, 0, 40, 'c', 'l', 'a', 'p'};
    for (const std::int32_t value : {61, 1, 41, 1, -5, 2, 3, 2})
        for (int shift = 24; shift >= 0; shift -= 8)
            clap.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    // The clap property is added to the file's one picture, the same way make_heif adds
    // orientation.
    return add_orientation_properties(make_heif({}), {{OrientationProperty{clap, true}}});
}

// Starts from the default fixture (a 96x64, 8-bit, 4:2:0 HEVC picture) and applies one change
// before encoding.
HeifBytes heif_with(const std::function<void(HeifFixture&)>& change)
{
    HeifFixture fixture;
    change(fixture);
    return make_heif(fixture);
}

// Each case changes one or two fields from the default fixture. heic_odd_size scales to 40%, so
// 101x77 becomes 40x31, and cropped_at_odd_edges is the only case marked cropped.
INSTANTIATE_TEST_SUITE_P(
    Heif, HeifConversionTest,
    ::testing::Values(HeifCase{"heic_8_bit", [] { return make_heif({}); }},
                      HeifCase{"heic_10_bit", [] { return heif_with([](HeifFixture& f) { f.bits = 10; }); }},
                      HeifCase{"heic_12_bit", [] { return heif_with([](HeifFixture& f) { f.bits = 12; }); }},
                      HeifCase{"heic_odd_size",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.width = 101;
                                       f.height = 77;
                                   });
                               },
                               40},
                      HeifCase{"heic_chroma_444", [] { return heif_with([](HeifFixture& f) { f.chroma = "444"; }); }},
                      HeifCase{"heic_chroma_422_10_bit",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.chroma = "422";
                                       f.bits = 10;
                                   });
                               }},
                      HeifCase{"heic_grey", [] { return heif_with([](HeifFixture& f) { f.grey = true; }); }},
                      HeifCase{"avif_8_bit", [] { return heif_with([](HeifFixture& f) { f.avif = true; }); }},
                      HeifCase{"avif_chroma_444",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.avif = true;
                                       f.chroma = "444";
                                   });
                               }},
                      HeifCase{"avif_with_alpha",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.avif = true;
                                       f.alpha = true;
                                   });
                               }},
                      HeifCase{"avif_12_bit",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.avif = true;
                                       f.bits = 12;
                                   });
                               }},
                      HeifCase{"cropped_at_odd_edges", cropped_at_odd_edges, 50, 30, true},
                      HeifCase{"grid_of_3x2_tiles", [] { return make_heif_grid_of(64, 3, 2); }},
                      HeifCase{"turned_90", [] { return heif_with([](HeifFixture& f) { f.rotation = 1; }); }},
                      HeifCase{"mirrored", [] { return heif_with([](HeifFixture& f) { f.mirror_axis = 0; }); }},
                      HeifCase{"turned_270_then_mirrored",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       f.rotation = 3;
                                       f.mirror_axis = 1;
                                   });
                               }},
                      HeifCase{
                          "exif_carried",
                          [] { return heif_with([](HeifFixture& f) { f.exif = exif_block(f.width, f.height); }); }},
                      HeifCase{"three_pictures_second_primary",
                               [] {
                                   return heif_with([](HeifFixture& f) {
                                       // Two bytes before the TIFF header: the item's offset word says so.
                                       f.exif = exif_block(f.width, f.height);
                                       f.exif.insert(f.exif.begin(), {'p', 'p'});
                                       // The Exif block is sized for the first 96x64 picture and
                                       // attached to all three, so each thumbnail expects it with
                                       // its own scaled size.
                                       f.pictures = 3;
                                       f.primary = 1;
                                   });
                               }}),
    [](const ::testing::TestParamInfo<HeifCase>& info) { return info.param.name; });

// A file the converter must refuse, and the text its one-line refusal has to contain.
struct BadHeifCase {
    std::string name;
    std::function<HeifBytes()> make;
    std::string reason;
};

void PrintTo(const BadHeifCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadHeifTest : public ::testing::TestWithParam<BadHeifCase> {};

TEST_P(BadHeifTest, IsRefusedWithOneLineAndLeftUntouched)
{
    expect_refused_untouched("bad.heic", GetParam().make(), GetParam().reason);
}

// The first bytes of the coded picture zeroed: the boxes stay sound.
HeifBytes damaged_stream(HeifBytes bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    // Finds the first "mdat" as text and zeroes up to 24 bytes after the type, where coded data
    // begins behind an 8-byte header. Box sizes and offsets stay valid.
    const std::size_t data = text.find("mdat") + 4;
    for (std::size_t i = data; i < std::min(bytes.size(), data + 24); ++i)
        bytes[i] = 0;
    return bytes;
}

// The stored size (`ispe`) rewritten to claim `width` x `height`.
HeifBytes claiming(HeifBytes bytes, std::uint32_t width, std::uint32_t height)
{
    const std::string text(bytes.begin(), bytes.end());
    // In the first ispe found, the 4 bytes after the type are version and flags, followed by width
    // and height as big-endian 32-bit values.
    const std::size_t at = text.find("ispe") + 8;
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[at + 4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return bytes;
}

HeifBytes cut(HeifBytes bytes, double keep)
{
    // Keeps the first keep × size bytes, rounded down, so 0.8 drops the last fifth of the file.
    bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
    return bytes;
}

// The claimed sizes are 400 million pixels (20000x20000) and 144 million (12000x12000), and each
// expects a different refusal text. The 10000-tile grid claims 100x100 tiles of 16 pixels each.
INSTANTIATE_TEST_SUITE_P(
    Heif, BadHeifTest,
    ::testing::Values(BadHeifCase{"truncated_heic",
                                  [] {
                                      return cut(heif_with([](HeifFixture& f) {
                                                     f.width = 160;
                                                     f.height = 120;
                                                 }),
                                                 0.8);
                                  },
                                  "truncated HEIF data"},
                      BadHeifCase{"truncated_avif",
                                  [] {
                                      return cut(heif_with([](HeifFixture& f) {
                                                     f.avif = true;
                                                     f.width = 160;
                                                     f.height = 120;
                                                 }),
                                                 0.8);
                                  },
                                  "truncated HEIF data"},
                      BadHeifCase{"damaged_avif_stream",
                                  [] {
                                      return damaged_stream(heif_with([](HeifFixture& f) {
                                          f.avif = true;
                                          f.width = 160;
                                          f.height = 120;
                                      }));
                                  },
                                  "damaged HEIF data"},
                      BadHeifCase{"damaged_heic_stream",
                                  [] {
                                      return damaged_stream(heif_with([](HeifFixture& f) {
                                          f.width = 160;
                                          f.height = 120;
                                      }));
                                  },
                                  "damaged HEIF data"},
                      BadHeifCase{"over_the_pixel_limit", [] { return claiming(make_heif({}), 20000, 20000); },
                                  "picture too large: 20000x20000"},
                      BadHeifCase{"over_the_memory_ceiling", [] { return claiming(make_heif({}), 12000, 12000); },
                                  "picture too large: converting it needs"},
                      BadHeifCase{"grid_of_10000_tiles", [] { return make_heif_grid_claiming(10000); },
                                  "picture too large: a grid of 10000 tiles, more than 4096"}),
    [](const ::testing::TestParamInfo<BadHeifCase>& info) { return info.param.name; });

TEST(HeifLibrary, MissingLibraryNamesThePackage)
{
    try {
        // The call is given a library the test expects to be absent. Reaching FAIL means it
        // converted anyway, and the catch checks that the message names the package.
        shrink_heif(make_heif({}), {50, 50}, {}, "libheif-not-installed.so.1");
        FAIL() << "converted without the library";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "HEIF pictures need the libheif1 package");
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
