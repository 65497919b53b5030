// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Windows metafiles: a placeable one displays at the percents of its size
// with its records untouched; without that header, or with it damaged, the
// file is refused with one line and left as it is.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "formats/wmf_header.h"
#include "picture_fixtures.h"
#include "program/shrink.h"
#include "temporary_folder.h"
#include "wmf_fixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>

namespace pictograve::convert::testing {
namespace {

// The displayed size in inches, as viewers work it out from the header.
double inches(std::int16_t low, std::int16_t high, std::uint16_t units_per_inch)
{
    // Subtracts as doubles, so a box spanning past the int16 range cannot wrap. For example, 0 to
    // 2000 at 1440 units per inch is about 1.389 inches.
    return (double(high) - double(low)) / units_per_inch;
}

// box_kept is true when only units_per_inch may change, so right and bottom must come back
// exactly.
struct ShrinkCase {
    std::string name;
    Box box;
    ScalePercents percents;
    bool box_kept;  // the units per inch carry all of it
};
void PrintTo(const ShrinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlaceableMetafile : public ::testing::TestWithParam<ShrinkCase> {};

// Only the placeable header may change. The output keeps the source's length, its bytes from
// kPlaceableHeaderBytes on, and its left and top, while its size in inches must become the given
// percents of the old size.
TEST_P(PlaceableMetafile, DisplaysAtThePercentsWithItsRecordsByteForByte)
{
    const ShrinkCase& c = GetParam();
    const ByteVector source = placeable_metafile(c.box);
    const ByteVector output = shrink_picture(source, c.percents).bytes;

    ASSERT_EQ(output.size(), source.size());
    EXPECT_TRUE(
        std::equal(source.begin() + kPlaceableHeaderBytes, source.end(), output.begin() + kPlaceableHeaderBytes))
        << "records unchanged";
    // Offset 20 is where placeable_metafile writes the checksum, so a checksum left stale after
    // the header changed shows up here.
    EXPECT_EQ(read_le16(output, 20), placeable_checksum(output)) << "checksum written again";
    const PlaceableHeader header = read_placeable_header(output);
    EXPECT_EQ(header.left, c.box.left);
    EXPECT_EQ(header.top, c.box.top);
    // When width and height shrink by different percents, or the new units per inch would not fit
    // 16 bits, right and bottom may move too, so only the sizes are checked below.
    if (c.box_kept) {
        EXPECT_EQ(header.right, c.box.right);
        EXPECT_EQ(header.bottom, c.box.bottom);
    }
    // Within a unit of the box or of the inch, whichever is coarser.
    const auto expect_scaled = [&](double before, double after, int percent, std::int16_t extent) {
        // The coarser of one box unit and one inch unit, as a fraction, times the old size. For
        // Twips40's width this is max(1/2000, 1/3600) × 1.389, about 0.0007 inches; the 1e-9
        // covers rounding when the result is exact.
        const double tolerance = std::max(1.0 / std::abs(extent), 1.0 / header.units_per_inch) * before + 1e-9;
        EXPECT_NEAR(after, before * percent / 100.0, tolerance);
    };
    expect_scaled(inches(c.box.left, c.box.right, c.box.units_per_inch),
                  inches(header.left, header.right, header.units_per_inch), c.percents.width,
                  std::int16_t(header.right - header.left));
    expect_scaled(inches(c.box.top, c.box.bottom, c.box.units_per_inch),
                  inches(header.top, header.bottom, header.units_per_inch), c.percents.height,
                  std::int16_t(header.bottom - header.top));
}

// Twips40 needs 1440 / 0.40 = 3600 units per inch, which fits. OffsetBox73 needs 576 / 0.73 ≈ 789,
// not a whole number, hence the tolerance. InchPastSixteenBits at 1 percent would need 254000,
// past 16 bits, so the box itself has to change.
INSTANTIATE_TEST_SUITE_P(Metafiles, PlaceableMetafile,
                         ::testing::Values(ShrinkCase{"Twips40", {0, 0, 2000, 1000, 1440}, {40, 40}, true},
                                           ShrinkCase{"OffsetBox73", {-500, 250, 1500, 1250, 576}, {73, 73}, true},
                                           ShrinkCase{"WidthAndHeightApart", {0, 0, 2000, 1000, 1440}, {40, 20}, false},
                                           ShrinkCase{
                                               "InchPastSixteenBits", {0, 0, 20000, 10000, 2540}, {1, 1}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(PlaceableMetafileAtFullSize, CheckedAndLeftAsItIs)
{
    // At 100 percent both ways nothing needs writing. The file is still read and checked, and the
    // result reports it unchanged.
    EXPECT_TRUE(shrink_picture(placeable_metafile({0, 0, 2000, 1000, 1440}), {100, 100}).unchanged);
}

// reason is the exact what() text, with no prefix.
struct RefusalCase {
    std::string name;
    std::function<ByteVector()> make;
    std::string reason;
};
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

ByteVector good()
{
    return placeable_metafile({0, 0, 2000, 1000, 1440});
}

// Applies change to a good file, then rewrites the checksum at bytes 20 and 21, low byte first.
// The refusal therefore comes from the changed field and not from a bad checksum.
ByteVector with_header(std::function<void(ByteVector&)> change)
{
    ByteVector file = good();
    change(file);
    // Damage the header, not the checksum: keep that right.
    const std::uint16_t sum = placeable_checksum(file);
    file[20] = std::uint8_t(sum);
    file[21] = std::uint8_t(sum >> 8);
    return file;
}

std::vector<RefusalCase> refusal_cases()
{
    // Offsets used below: bytes 14 and 15 hold the units per inch; 10 and 11 hold the right edge,
    // so zeroing them with left 0 leaves an empty box. Byte 24 is the low byte of the metafile
    // header's size in words, 9 in a good file.
    return {
        {"NoPlaceableHeader", [] { return metafile_body(); },
         "Windows metafile without a placeable header: it stores no size to shrink"},
        {"HeaderCutShort",
         [] {
             ByteVector file = good();
             // Thirty bytes hold the 22-byte placeable header, but not all of the 18-byte metafile
             // header that follows it.
             file.resize(30);
             return file;
         },
         "truncated WMF header"},
        {"NoUnitsPerInch", [] { return with_header([](ByteVector& f) { f[14] = f[15] = 0; }); },
         "damaged WMF header (no units per inch)"},
        {"EmptyBox", [] { return with_header([](ByteVector& f) { f[10] = f[11] = 0; }); },
         "damaged WMF header (empty bounding box)"},
        {"NoMetafileHeaderAfter", [] { return with_header([](ByteVector& f) { f[24] = 0x42; }); },
         "damaged WMF header (no metafile header after the placeable one)"},
        {"RecordPastTheEnd",
         [] {
             ByteVector file = good();
             // Dropping the last 10 bytes removes the 6-byte end record and 4 bytes of the ellipse
             // record, so that record's stated size runs past the end.
             file.resize(file.size() - 10);
             return file;
         },
         "truncated WMF data"},
        {"RecordShorterThanItsHeader",
         [] {
             ByteVector file = good();
             // The low byte of the first record's size. The record then claims 1 word, fewer than
             // the 3 words of a record header.
             file[kPlaceableHeaderBytes + kMetafileHeaderBytes] = 1;
             return file;
         },
         "damaged WMF data (a record shorter than its own header)"},
    };
}

class MetafileRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MetafileRefused, WithItsReason)
{
    try {
        // Each refusal must come as a ConversionError carrying exactly the reason; returning
        // normally fails the case.
        shrink_picture(GetParam().make(), {40, 40});
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Metafiles, MetafileRefused, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(MetafileProgram, ShrinksAPlaceableFileInPlaceAndRefusesABareOneWithOneLine)
{
    TemporaryFolder folder;
    const std::string placeable = folder.file("drawing.wmf");
    const std::string bare = folder.file("bare.wmf");
    write_bytes(placeable, good());
    write_bytes(bare, metafile_body());

    EXPECT_EQ(run_converter({"-resize", "40%", "40%", placeable}).exit_code, 0);
    // The placeable file is rewritten in place at 40 percent: 1440 / 0.40 = 3600 units per inch.
    EXPECT_EQ(read_placeable_header(read_bytes(placeable)).units_per_inch, 3600);

    const ProcessResult refused = run_converter({"-resize", "40%", "40%", bare});
    // A bare metafile makes the program exit with 1 and write one line, the path followed by the
    // reason.
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.standard_error,
              bare + ": Windows metafile without a placeable header: it stores no size to shrink\n");
    // The refused file keeps its bytes, and the folder holds only the two files, so no new or
    // temporary file is left behind.
    EXPECT_EQ(read_bytes(bare), metafile_body());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"bare.wmf", "drawing.wmf"}));
}

}  // namespace
}  // namespace pictograve::convert::testing
