// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TIFF pages of every layout the converter keeps are shrunk into the same
// layout and compared with an exact resize of the decoded original; damaged
// files are refused with one line and left as they were.
#include "basics/picture_size.h"
#include "converter_process.h"
#include "pixels/resizer.h"
#include "temporary_folder.h"
#include "tiff_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace pictograve::convert::testing {
namespace {

// One parameterised shrink case: the pages to write, the file's form, and how close each shrunk
// page must come to an exact resize of its decoded original. Lossy schemes and requantised depths
// get wider tolerances in the case list.
struct TiffCase {
    std::string name;
    std::vector<TiffPagePlan> pages;
    TiffFilePlan file = {};
    double mean_tolerance = 1.0;  // mean difference per sample against the exact resize
    int max_tolerance = 3;        // largest difference of any sample
};

// Lets googletest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const TiffCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only 1-bit grey pages of either polarity count; a 1-bit palette page or any deeper grey page
// does not.
bool bilevel(const TiffPagePlan& plan)
{
    return plan.bits == 1 && (plan.photometric == PHOTOMETRIC_MINISWHITE || plan.photometric == PHOTOMETRIC_MINISBLACK);
}

// These schemes appear only for 1-bit pages in the cases, so a page that becomes 4-bit grey has to
// leave them.
bool bilevel_only_scheme(std::uint16_t compression)
{
    return compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 ||
           compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_JBIG;
}

// What the page is written as: its own layout, except that black-and-white
// pages become 4-bit min-is-black grey (Deflate where their scheme is for
// bilevel pages only) and small palettes get 16 entries.
TiffPagePlan expected_output(TiffPagePlan plan)
{
    // Example: a 1-bit min-is-white G4 page is expected back as 4-bit min-is-black Adobe Deflate,
    // while a 1-bit min-is-black PackBits page keeps PackBits.
    if (bilevel(plan)) {
        plan.bits = 4;
        plan.photometric = PHOTOMETRIC_MINISBLACK;
        if (bilevel_only_scheme(plan.compression))
            plan.compression = COMPRESSION_ADOBE_DEFLATE;
    }
    // A 2-bit palette is expected back as 4-bit; 4-bit and 8-bit palettes keep their depth.
    if (plan.photometric == PHOTOMETRIC_PALETTE && plan.bits < 4)
        plan.bits = 4;
    // Size, tiling, predictor, orientation and subfile type stay as planned; the caller scales
    // width and height itself.
    return plan;
}

// Compares two RGBA buffers sample by sample, holding both the mean absolute difference and the
// single largest one to a bound. Example: differences of 1 and 3 over two samples give a mean of 2
// and a largest of 3.
void expect_close(const RgbaPicture& actual, const RgbaPicture& expected, double mean_tolerance, int max_tolerance,
                  const std::string& what)
{
    // ASSERT returns from this function on a size mismatch, so the loop never indexes past the
    // shorter buffer.
    ASSERT_EQ(actual.rgba.size(), expected.rgba.size()) << what;
    double total = 0;
    int largest = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); ++i) {
        // The absolute value makes a sample that is too dark count as much as one that is too
        // bright.
        const int difference = std::abs(actual.rgba[i] - expected.rgba[i]);
        total += difference;
        largest = std::max(largest, difference);
    }
    EXPECT_LE(total / static_cast<double>(actual.rgba.size()), mean_tolerance) << what;
    EXPECT_LE(largest, max_tolerance) << what;
}

// The fixture adds nothing; each test reads its TiffCase through GetParam().
class TiffShrinkTest : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffShrinkTest, KeepsEveryPageInItsLayoutAndMatchesAnExactResize)
{
    const TiffCase& c = GetParam();
    // Codecs such as JBIG, LERC, WebP or ZSTD can be absent from a libtiff build; a case using one
    // is skipped rather than failed, since neither the fixture nor the converter could handle it.
    if (std::any_of(c.pages.begin(), c.pages.end(),
                    [](const TiffPagePlan& p) { return !TIFFIsCODECConfigured(p.compression); }))
        GTEST_SKIP() << "libtiff lacks this compression";
    const ByteVector original = make_tiff(c.pages, c.file);
    TemporaryFolder folder;
    const std::string path = folder.file("scan.tif");
    write_bytes(path, original);
    // The converter rewrites the file in place, 40% in both directions, with no output name.
    const ProcessResult run = run_converter({"-resize", "40%", "40%", path});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    // Only the original name may remain: no temporary or side file left beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.tif"});

    // The source facts come from the original bytes, so channel counts, metadata and pixels are
    // compared with what libtiff actually read, not with the plan.
    const TiffFacts source = inspect_tiff(original);
    const TiffFacts result = inspect_tiff(read_bytes(path));
    // The file keeps its form: BigTIFF stays BigTIFF and the byte order is unchanged.
    EXPECT_EQ(result.big_tiff, c.file.big_tiff);
    EXPECT_EQ(result.big_endian, c.file.big_endian);
    ASSERT_EQ(result.pages.size(), c.pages.size());
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        const std::string what = "page " + std::to_string(i);
        const TiffPagePlan expected = expected_output(c.pages[i]);
        const TiffPageFacts& page = result.pages[i];
        // expected_output never changes the size, so the planned size scaled by 40% is the target.
        EXPECT_EQ(page.width, scaled_side(expected.width, 40)) << what;
        EXPECT_EQ(page.height, scaled_side(expected.height, 40)) << what;
        EXPECT_EQ(page.compression, expected.compression) << what;
        EXPECT_EQ(page.photometric, expected.photometric) << what;
        EXPECT_EQ(page.bits, expected.bits) << what;
        EXPECT_EQ(page.sample_format, expected.sample_format) << what;
        // Samples, planar layout and extra samples are compared with the source page, as the plan
        // does not state the sample count that alpha adds.
        EXPECT_EQ(page.samples, source.pages[i].samples) << what;
        EXPECT_EQ(page.planar, source.pages[i].planar) << what;
        // A predictor of 0 in a plan is expected back as PREDICTOR_NONE.
        EXPECT_EQ(page.predictor, expected.predictor == 0 ? PREDICTOR_NONE : expected.predictor) << what;
        EXPECT_EQ(page.extra_samples, source.pages[i].extra_samples) << what;
        // Strips stay strips and tiles keep their side, even where a tile is larger than the
        // shrunk page (64-pixel tiles on a 19-odd pixel page).
        EXPECT_EQ(page.tiled, expected.tile != 0) << what;
        if (expected.tile != 0) {
            EXPECT_EQ(page.tile_width, expected.tile) << what;
            EXPECT_EQ(page.tile_height, expected.tile) << what;
        }
        // Example: an orientation of 6 must still read 6, and the pixel check below compares
        // unrotated pixels.
        EXPECT_EQ(page.orientation, expected.orientation) << what << ": orientation carried, never applied";
        EXPECT_EQ(page.subfile_type, expected.subfile_type) << what;
        // ICC, XMP, description, make, model and resolution must match the source page exactly.
        EXPECT_EQ(page.icc, source.pages[i].icc) << what;
        EXPECT_EQ(page.xmp, source.pages[i].xmp) << what;
        EXPECT_EQ(page.description, source.pages[i].description) << what;
        EXPECT_EQ(page.make, source.pages[i].make) << what;
        EXPECT_EQ(page.model, source.pages[i].model) << what;
        EXPECT_EQ(page.x_resolution, source.pages[i].x_resolution) << what;
        EXPECT_EQ(page.resolution_unit, source.pages[i].resolution_unit) << what;

        // The decoded source, premultiplied where it has alpha, is the input of the reference
        // resize.
        const RgbaPicture& decoded = source.pages[i].rgba;
        if (decoded.rgba.empty())
            continue;  // a depth libtiff's RGBA reader does not show
        RgbaPicture exact;
        exact.width = page.width;
        exact.height = page.height;
        // The reference uses Mitchell for pages with alpha and Lanczos3 otherwise, so the test
        // pins which filter the converter must match for each.
        exact.rgba = resize_pixels(decoded.rgba.data(), decoded.width, decoded.height, page.width, page.height, 4,
                                   false, expected.alpha ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
        // Tolerances come from the case, so lossy and palette pages can differ more than lossless
        // ones.
        expect_close(page.rgba, exact, c.mean_tolerance, c.max_tolerance, what);
    }
}

// A 48 x 40 page in 16-row strips with only compression, photometric and depth chosen; every other
// field keeps its TiffPagePlan default.
TiffPagePlan with(std::uint16_t compression, std::uint16_t photometric = PHOTOMETRIC_RGB, std::uint16_t bits = 8)
{
    TiffPagePlan plan;
    plan.compression = compression;
    plan.photometric = photometric;
    plan.bits = bits;
    return plan;
}

// Horizontal differencing on RGB, which the result must keep as well.
TiffPagePlan predicted(std::uint16_t compression, std::uint16_t bits = 8)
{
    TiffPagePlan plan = with(compression, PHOTOMETRIC_RGB, bits);
    plan.predictor = PREDICTOR_HORIZONTAL;
    return plan;
}

// All alpha pages use LZW; only colour model, alpha kind and depth vary.
TiffPagePlan with_alpha(std::uint16_t photometric, std::uint16_t kind, std::uint16_t bits = 8)
{
    TiffPagePlan plan = with(COMPRESSION_LZW, photometric, bits);
    plan.alpha = true;
    plan.alpha_kind = kind;
    return plan;
}

// Separate planes, in strips when tile is 0 and in square tiles otherwise.
TiffPagePlan planar(std::uint32_t tile)
{
    TiffPagePlan plan = with(COMPRESSION_LZW);
    plan.planar = PLANARCONFIG_SEPARATE;
    plan.tile = tile;
    return plan;
}

// 72 x 56 in 16-pixel tiles: 4.5 by 3.5 tiles, so the right and bottom tiles are partial.
TiffPagePlan tiled(std::uint16_t compression, std::uint16_t photometric = PHOTOMETRIC_RGB)
{
    TiffPagePlan plan = with(compression, photometric);
    plan.tile = 16;
    plan.width = 72;
    plan.height = 56;
    return plan;
}

// Keeps every other field of the given plan.
TiffPagePlan tile_of(std::uint32_t side, TiffPagePlan plan)
{
    plan.tile = side;
    return plan;
}

TiffPagePlan sized(TiffPagePlan plan, int width, int height)
{
    plan.width = width;
    plan.height = height;
    return plan;
}

TiffPagePlan oriented(int orientation)
{
    TiffPagePlan plan = with(COMPRESSION_LZW);
    plan.orientation = static_cast<std::uint16_t>(orientation);
    return plan;
}

TiffPagePlan lossless_webp()
{
    TiffPagePlan plan = with(COMPRESSION_WEBP);
    plan.lossless = true;
    return plan;
}

TiffPagePlan with_metadata()
{
    TiffPagePlan plan = with(COMPRESSION_LZW);
    plan.with_metadata = true;
    return plan;
}

// A reduced-image page at half size: 48 x 40 becomes 24 x 20.
TiffPagePlan preview_of(TiffPagePlan plan)
{
    plan.subfile_type = FILETYPE_REDUCEDIMAGE;
    plan.width /= 2;
    plan.height /= 2;
    return plan;
}

// A single strip holds the whole page, so StripOffsets and StripByteCounts each hold one value
// that fits inside the directory entry; the damaged cases rely on this to patch the value in
// place.
TiffPagePlan one_strip(TiffPagePlan plan)
{
    plan.rows_per_strip = static_cast<std::uint32_t>(plan.height);
    return plan;
}

TiffPagePlan signed_samples(TiffPagePlan plan)
{
    plan.sample_format = SAMPLEFORMAT_INT;
    return plan;
}

// 64 x 48 is a whole number of 16-pixel blocks in both directions.
TiffPagePlan jpeg_ycbcr()
{
    TiffPagePlan plan = with(COMPRESSION_JPEG, PHOTOMETRIC_YCBCR);
    plan.width = 64;
    plan.height = 48;
    return plan;
}

// The name lambda turns each case name into the test's suffix, so names must be unique and use
// only letters, digits and underscores. Palette cases allow any one sample to differ by 255 while
// keeping the mean within 6.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffShrinkTest,
    ::testing::Values(
        TiffCase{"uncompressed_rgb", {with(COMPRESSION_NONE)}},
        TiffCase{"lzw_with_predictor", {predicted(COMPRESSION_LZW)}},
        TiffCase{"adobe_deflate_with_predictor", {predicted(COMPRESSION_ADOBE_DEFLATE)}},
        TiffCase{"old_deflate", {with(COMPRESSION_DEFLATE)}}, TiffCase{"packbits", {with(COMPRESSION_PACKBITS)}},
        TiffCase{"zstd_with_predictor", {predicted(COMPRESSION_ZSTD)}}, TiffCase{"lzma", {with(COMPRESSION_LZMA)}},
        TiffCase{"lerc", {with(COMPRESSION_LERC)}}, TiffCase{"jpeg_ycbcr", {jpeg_ycbcr()}, {}, 8.0, 100},
        TiffCase{"jpeg_rgb", {sized(with(COMPRESSION_JPEG), 64, 48)}, {}, 8.0, 100},
        TiffCase{"webp_lossy", {with(COMPRESSION_WEBP)}, {}, 8.0, 100}, TiffCase{"webp_lossless", {lossless_webp()}},
        TiffCase{"grey_min_is_black", {with(COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK)}},
        TiffCase{"grey_min_is_white", {with(COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE)}},
        TiffCase{"grey_2_bit", {with(COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 2)}, {}, 4.0, 43},
        TiffCase{"grey_4_bit", {with(COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 4)}, {}, 2.0, 9},
        TiffCase{"grey_12_bit", {with(COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 12)}},
        TiffCase{"rgb_16_bit", {predicted(COMPRESSION_ADOBE_DEFLATE, 16)}},
        TiffCase{"grey_16_bit_signed", {signed_samples(with(COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 16))}},
        TiffCase{"rgb_8_bit_signed", {signed_samples(predicted(COMPRESSION_ADOBE_DEFLATE))}},
        TiffCase{"palette_8_bit", {with(COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 8)}, {}, 6.0, 255},
        TiffCase{"palette_4_bit", {with(COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, 4)}, {}, 6.0, 255},
        TiffCase{"palette_2_bit", {with(COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 2)}, {}, 6.0, 255},
        TiffCase{"cmyk", {with(COMPRESSION_LZW, PHOTOMETRIC_SEPARATED)}, {}, 1.0, 6},
        TiffCase{"cmyk_associated_alpha", {with_alpha(PHOTOMETRIC_SEPARATED, EXTRASAMPLE_ASSOCALPHA)}, {}, 1.0, 20},
        TiffCase{"ycbcr_uncompressed", {with(COMPRESSION_NONE, PHOTOMETRIC_YCBCR)}, {}, 2.0, 48},
        TiffCase{"rgba_unassociated", {with_alpha(PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA)}},
        TiffCase{"rgba_associated", {with_alpha(PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA)}},
        TiffCase{"grey_alpha", {with_alpha(PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA)}},
        TiffCase{"rgba_16_bit", {with_alpha(PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, 16)}},
        TiffCase{"planar_strips", {planar(0)}}, TiffCase{"planar_tiles", {planar(16)}},
        TiffCase{"tiled_deflate", {tiled(COMPRESSION_ADOBE_DEFLATE)}},
        TiffCase{"tile_larger_than_the_page", {tile_of(64, with(COMPRESSION_LZW))}},
        TiffCase{"tiled_jpeg_ycbcr", {tiled(COMPRESSION_JPEG, PHOTOMETRIC_YCBCR)}, {}, 8.0, 100},
        TiffCase{"big_tiff", {with(COMPRESSION_LZW)}, {.big_tiff = true}},
        TiffCase{"big_endian_16_bit", {predicted(COMPRESSION_LZW, 16)}, {.big_endian = true}},
        TiffCase{"three_pages",
                 {with(COMPRESSION_LZW), sized(with(COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK), 64, 30),
                  sized(with(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1), 80, 60)},
                 {},
                 4.5,
                 9},
        TiffCase{"page_with_its_preview", {with(COMPRESSION_LZW), preview_of(with(COMPRESSION_LZW))}},
        TiffCase{"orientation_carried", {oriented(6)}}, TiffCase{"metadata_carried", {with_metadata()}},
        TiffCase{"bilevel_g4", {with(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1)}, {}, 4.5, 9},
        TiffCase{"bilevel_g3", {with(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 1)}, {}, 4.5, 9},
        TiffCase{"bilevel_jbig", {one_strip(with(COMPRESSION_JBIG, PHOTOMETRIC_MINISBLACK, 1))}, {}, 4.5, 9},
        TiffCase{"bilevel_packbits", {with(COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 1)}, {}, 4.5, 9}),
    [](const ::testing::TestParamInfo<TiffCase>& info) { return info.param.name; });

// At 100% the file must stay byte for byte, even with a 1-bit G4 page that a shrink would turn
// into 4-bit grey; a zero exit shows both pages were accepted.
TEST(TiffShrink, AtFullSizeEveryPageIsDecodedAndTheFileLeftAsItIs)
{
    const ByteVector original =
        make_tiff({with(COMPRESSION_LZW), with(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1)});
    TemporaryFolder folder;
    const std::string path = folder.file("scan.tif");
    write_bytes(path, original);
    const ProcessResult run = run_converter({"-resize", "100%", "100%", path});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(read_bytes(path), original);
}

// A file form under a readable name, for the Exif test.
struct ExifFileCase {
    std::string name;
    TiffFilePlan file;
};
void PrintTo(const ExifFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class TiffExifShrink : public ::testing::TestWithParam<ExifFileCase> {};

TEST_P(TiffExifShrink, CarriesTheExifDirectoryWithTheNewSize)
{
    // Metadata is written as well as the Exif directory, so both kinds are carried together.
    TiffPagePlan page = with(COMPRESSION_LZW);
    page.with_metadata = true;
    page.width = 300;  // 120 at 40%: a SHORT where the source held a LONG
    const ByteVector original = make_tiff_with_exif(page, "2024:05:06 07:08:09", GetParam().file);
    // These preconditions make sure the fixture really wrote the Exif values, so a later failure
    // points at the converter.
    ASSERT_EQ(tiff_exif(original).date_original, "2024:05:06 07:08:09");
    ASSERT_EQ(tiff_exif(original).pixel_width, 300u);
    TemporaryFolder folder;
    const std::string path = folder.file("photo.tif");
    write_bytes(path, original);
    const ProcessResult run = run_converter({"-resize", "40%", "40%", path});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const ByteVector result = read_bytes(path);
    const TiffExifFacts exif = tiff_exif(result);
    EXPECT_EQ(exif.date_original, "2024:05:06 07:08:09");
    // PixelXDimension and PixelYDimension must follow the new size, not keep the source's.
    EXPECT_EQ(exif.pixel_width, static_cast<std::uint32_t>(scaled_side(page.width, 40)));
    EXPECT_EQ(exif.pixel_height, static_cast<std::uint32_t>(scaled_side(page.height, 40)));
    EXPECT_EQ(inspect_tiff(result).pages.at(0).width, scaled_side(page.width, 40));
    EXPECT_EQ(inspect_tiff(result).big_tiff, GetParam().file.big_tiff);
}

// All four combinations of classic or BigTIFF and little or big endian; the braces fill big_tiff
// then big_endian.
INSTANTIATE_TEST_SUITE_P(Files, TiffExifShrink,
                         ::testing::Values(ExifFileCase{"ClassicLittleEndian", {false, false}},
                                           ExifFileCase{"ClassicBigEndian", {false, true}},
                                           ExifFileCase{"BigTiffLittleEndian", {true, false}},
                                           ExifFileCase{"BigTiffBigEndian", {true, true}}),
                         [](const auto& info) { return info.param.name; });

// Damaged files: each is refused with one line, and left byte for byte.
struct DamagedCase {
    std::string name;
    // Builds the damaged bytes when the test runs, not at instantiation.
    std::function<ByteVector()> make;
    // Only needs to appear somewhere in the converter's one-line message.
    std::string reason_part;
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Reads the classic little-endian layout by hand: the first directory's offset is at byte 4, and a
// directory is a 2-byte count, 12-byte entries, then a 4-byte next offset. Example: a directory at
// 8 with 15 entries has its next offset at 8 + 2 + 180 = 190. The second page is pointed back at
// the first, so the chain never ends.
ByteVector pages_in_a_loop()
{
    ByteVector bytes = make_tiff({with(COMPRESSION_LZW), with(COMPRESSION_LZW)});
    const std::uint32_t first = get_le32(bytes, 4);
    const std::size_t first_next = first + 2 + 12 * (bytes[first] | bytes[first + 1] << 8);
    const std::uint32_t second = get_le32(bytes, first_next);
    const std::size_t second_next = second + 2 + 12 * (bytes[second] | bytes[second + 1] << 8);
    put_le32(bytes, second_next, first);
    return bytes;
}

ByteVector strip_past_the_end()
{
    ByteVector bytes = make_tiff({one_strip(with(COMPRESSION_NONE))});
    // The only strip is said to start 4096 bytes past the end of the file.
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_STRIPOFFSETS), static_cast<std::uint32_t>(bytes.size() + 4096));
    return bytes;
}

ByteVector huge_tiles()
{
    ByteVector bytes = make_tiff({tiled(COMPRESSION_NONE)});
    // Tile sides of 2^31 on a 72 x 56 page; the converter must call this damaged.
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_TILEWIDTH), 0x80000000u);
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_TILELENGTH), 0x80000000u);
    return bytes;
}

ByteVector many_tiles()
{
    // 16-pixel tiles over a page claimed to be 16384 x 16384: a million
    // tiles, whose tables a file of a few kilobytes cannot hold.
    ByteVector bytes = make_tiff({tiled(COMPRESSION_NONE)});
    // 16384 / 16 = 1024 tiles a side, 1,048,576 tiles, so each of the offset and byte-count tables
    // would need 4 MiB at 4 bytes an entry.
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_IMAGEWIDTH), 16384);
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_IMAGELENGTH), 16384);
    return bytes;
}

ByteVector one_tile_over_the_ceiling()
{
    // One 16384 x 16384 RGB tile: within the pixel limit, but decoding it
    // needs the tile and a band of its height, over 1 GiB.
    ByteVector bytes = make_tiff({tiled(COMPRESSION_NONE)});
    // One tile covers the page: 16384 x 16384 x 3 bytes is 768 MiB for the tile alone, before the
    // band.
    for (const std::uint16_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
        put_le32(bytes, tiff_entry_value_at(bytes, tag), 16384);
    return bytes;
}

ByteVector strip_cut_short()
{
    ByteVector bytes = make_tiff({one_strip(with(COMPRESSION_LZW))});
    // A third of the LZW strip remains, so decoding runs out of data before the page's rows are
    // filled.
    const std::size_t count_at = tiff_entry_value_at(bytes, TIFFTAG_STRIPBYTECOUNTS);
    put_le32(bytes, count_at, get_le32(bytes, count_at) / 3);
    return bytes;
}

ByteVector strip_running_past_the_end()
{
    // As a file cut short inside its last strip: the strip's length reaches
    // past the end.
    ByteVector bytes = make_tiff({one_strip(with(COMPRESSION_LZW))});
    // The byte count equals the whole file size, so offset plus count runs past the end.
    put_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_STRIPBYTECOUNTS), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// A one-strip JBIG page whose stream header claims `value` at `at`: the
// width (4) or the height (8), with the stripe height (12) as large, so the
// whole claim would be one stripe. libtiff stores the stream bit-reversed.
ByteVector jbig_header_claiming(std::size_t at, std::uint32_t value)
{
    ByteVector bytes = make_tiff({one_strip(with(COMPRESSION_JBIG, PHOTOMETRIC_MINISBLACK, 1))});
    // The single strip offset points at the start of the JBIG stream, where the header lies.
    std::uint8_t* header = bytes.data() + get_le32(bytes, tiff_entry_value_at(bytes, TIFFTAG_STRIPOFFSETS));
    // Reversing the bits of the 20 header bytes gives the plain byte order; the second reversal
    // restores libtiff's stored order.
    TIFFReverseBits(header, 20);
    // The chosen field and the stripe height at 12 both get `value`, written most significant byte
    // first: 1 << 24 becomes 01 00 00 00.
    for (const std::size_t field : {at, std::size_t{12}})
        for (int i = 0; i < 4; ++i)
            header[field + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    TIFFReverseBits(header, 20);
    return bytes;
}

ByteVector jbig_wider_than_the_page()
{
    // 2^24 pixels a row: decoded before the fix, seconds and 80 MiB.
    return jbig_header_claiming(4, 1u << 24);
}

ByteVector jbig_taller_than_the_strip()
{
    // 2^24 rows claimed, against a 40-row strip.
    return jbig_header_claiming(8, 1u << 24);
}

class DamagedTiffTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTiffTest, IsRefusedWithOneLineAndLeftAsItWas)
{
    const DamagedCase& c = GetParam();
    const ByteVector original = c.make();
    TemporaryFolder folder;
    const std::string path = folder.file("scan.tif");
    write_bytes(path, original);
    const ProcessResult run = run_converter({"-resize", "40%", "40%", path});
    // Exit code 1 marks a refused file.
    EXPECT_EQ(run.exit_code, 1);
    // rfind at position 0 asks whether the message starts with the path and ": ". This ASSERT also
    // guards the next line: for an empty message both sides there would equal npos.
    ASSERT_EQ(run.standard_error.rfind(path + ": ", 0), 0u) << run.standard_error;
    // The first newline must be the last character: exactly one line, ending in a newline.
    EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1) << run.standard_error;
    EXPECT_NE(run.standard_error.find(c.reason_part), std::string::npos) << run.standard_error;
    // The refused file stays byte for byte and no other file appears beside it.
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.tif"});
}

// Several cases share the wording "damaged TIFF data" and differ only in the damage, so a broader
// part such as "TIFF data" accepts either the damaged or the truncated wording.
INSTANTIATE_TEST_SUITE_P(Damaged, DamagedTiffTest,
                         ::testing::Values(DamagedCase{"pages_in_a_loop", pages_in_a_loop, "damaged TIFF data"},
                                           DamagedCase{"strip_offset_past_the_end", strip_past_the_end, "past the end"},
                                           DamagedCase{"tile_count_overflow", huge_tiles, "damaged TIFF data"},
                                           DamagedCase{"tile_count_beyond_the_file", many_tiles, "cannot fit"},
                                           DamagedCase{"one_tile_over_the_memory_ceiling", one_tile_over_the_ceiling,
                                                       "picture too large: converting it needs"},
                                           DamagedCase{"strip_cut_short", strip_cut_short, "TIFF data"},
                                           DamagedCase{"strip_running_past_the_end", strip_running_past_the_end,
                                                       "truncated TIFF data"},
                                           DamagedCase{"jbig_stream_wider_than_the_page", jbig_wider_than_the_page,
                                                       "damaged TIFF data (JBIG strip width"},
                                           DamagedCase{"jbig_stream_taller_than_the_strip", jbig_taller_than_the_strip,
                                                       "damaged TIFF data (JBIG strip holds more rows"}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
