// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Exif's own record of the picture's size follows the thumbnail in every
// carrier, and nothing else in the Exif block moves.
#include "basics/exif_pixel_size.h"
#include "multi_picture_fixtures.h"
#include "png_fixtures.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace pictograve::convert::testing {
namespace {

// Checks that rewrite_exif_pixel_size changes the Exif pixel width and height entries in place,
// and that it leaves malformed or foreign blocks byte for byte alone. It then checks that
// shrinking a picture updates those entries in every carrier format. exif_block builds each input
// and each expected output from one fixed layout, so cases differ only in byte order, entry types
// and sizes. Blocks that must stay unchanged are compared against a second call of the same make
// function.
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// Byte order, plus the TIFF type (SHORT or LONG) and value written for tags 0xA002 (x) and 0xA003
// (y).
struct ExifFields {
    bool big_endian = false;
    std::uint16_t x_type = kShort;
    std::uint32_t x = 0;
    std::uint16_t y_type = kLong;
    std::uint32_t y = 0;
};

// A camera's Exif: orientation, date, camera model and a GPS directory in the
// first IFD; the picture's size and the date taken in the Exif IFD.
ByteVector exif_block(const ExifFields& f)
{
    ByteVector b = f.big_endian ? ByteVector{'M', 'M', 0, 42} : ByteVector{'I', 'I', 42, 0};
    // Writes value in the block's byte order: with bytes 2 and value 0x1234, big-endian gives 12
    // 34 and little-endian gives 34 12.
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(std::uint8_t(value >> (f.big_endian ? 8 * (bytes - 1 - i) : 8 * i)));
    };
    // Every entry is 12 bytes. A lone SHORT fills the first two bytes of the value field and two
    // zero bytes pad the rest; in big-endian order this leaves it in the field's leading bytes.
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, type == kShort && count == 1 ? 2 : 4);
        if (type == kShort && count == 1)
            put(0, 2);
    };
    // Offsets follow from the entry counts. IFD0 at 8 holds 5 entries, so the Exif IFD starts at
    // 8+2+60+4 = 74, the GPS IFD at 74+2+36+4 = 116, the date text at 116+18 = 134 and the model
    // text at 134+20 = 154, for a 162-byte block.
    const std::uint32_t ifd0 = 8, exif_ifd = ifd0 + 2 + 5 * 12 + 4, gps_ifd = exif_ifd + 2 + 3 * 12 + 4;
    const std::uint32_t date = gps_ifd + 2 + 1 * 12 + 4, model = date + 20;
    put(ifd0, 4);
    put(5, 2);
    entry(0x0110, 2, 8, model);   // camera model
    entry(0x0112, kShort, 1, 6);  // orientation
    entry(0x0132, 2, 20, date);   // date
    entry(0x8769, kLong, 1, exif_ifd);
    entry(0x8825, kLong, 1, gps_ifd);
    put(0, 4);
    put(3, 2);
    entry(0x9003, 2, 20, date);  // date taken
    entry(0xA002, f.x_type, 1, f.x);
    entry(0xA003, f.y_type, 1, f.y);
    put(0, 4);
    put(1, 2);
    // Either value yields the bytes 2, 3, 0, 0, because a four-byte BYTE array has no byte order.
    entry(0x0000, 1, 4, f.big_endian ? 0x02030000 : 0x00000302);  // GPS version 2.3
    put(0, 4);
    // 20 bytes of date and 8 of model match the counts in the entries above; both date tags share
    // the one date.
    const std::string text = std::string("2026:01:02 03:04:05") + '\0' + "Camera1" + '\0';
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

struct RewriteCase {
    std::string name;
    std::function<ByteVector()> make;
    std::uint32_t width, height;
    std::function<ByteVector()> expected;  // empty: left as it was
};
void PrintTo(const RewriteCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<RewriteCase> rewrite_cases()
{
    // Puts the six-byte Exif header with its two zero bytes, as a JPEG APP1 segment carries it, in
    // front of a block.
    const auto with_prefix = [](ByteVector block) {
        block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
        return block;
    };
    return {
        {"LittleEndian",
         [] {
             return exif_block({false, kShort, 4000, kLong, 3000});
         },
         1600, 1200,
         [] {
             return exif_block({false, kShort, 1600, kLong, 1200});
         }},
        {"BigEndian",
         [] {
             return exif_block({true, kLong, 4000, kShort, 3000});
         },
         1600, 1200,
         [] {
             return exif_block({true, kLong, 1600, kShort, 1200});
         }},
        {"JpegPrefix",
         [&] {
             return with_prefix(exif_block({false, kShort, 640, kShort, 480}));
         },
         64, 48,
         [&] {
             return with_prefix(exif_block({false, kShort, 64, kShort, 48}));
         }},
        {"ShortTooSmallBecomesLong",
         [] {
             // 70000 exceeds 65535, the largest SHORT, so the width entry must turn into a LONG
             // while the height 3 stays a SHORT.
             return exif_block({true, kShort, 1, kShort, 1});
         },
         70000, 3,
         [] {
             return exif_block({true, kLong, 70000, kShort, 3});
         }},
        {"ExifIfdPastTheEnd",
         [] {
             ByteVector block = exif_block({false, kShort, 640, kLong, 480});
             // IFD0's entries start at 10 and the Exif pointer is the fourth, so its value sits at
             // 10+36+8 = 54; a low byte of 0xF0 makes it 240, past the 162-byte block.
             block[8 + 2 + 3 * 12 + 8] = 0xF0;  // the Exif IFD pointer's value
             return block;
         },
         64, 48, nullptr},
        {"CutInsideTheExifIfd",
         [] {
             ByteVector block = exif_block({false, kShort, 640, kLong, 480});
             // 84 bytes keep the Exif IFD's count and the first 8 bytes of its first entry, so the
             // block ends before the pixel size entries.
             block.resize(8 + 2 + 5 * 12 + 4 + 10);
             return block;
         },
         64, 48, nullptr},
        {"NotTiff", [] { return ByteVector{'h', 't', 't', 'p', ':', '/', '/', 'n', 's'}; }, 64, 48, nullptr},
    };
}

class ExifPixelSize : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ExifPixelSize, RewrittenInPlaceOrLeftAlone)
{
    const RewriteCase& c = GetParam();
    ByteVector block = c.make();
    const bool rewritten = rewrite_exif_pixel_size(block, c.width, c.height);
    // A case with expected set must report a rewrite; a case without it must report none and match
    // a freshly made block.
    EXPECT_EQ(rewritten, bool(c.expected));
    EXPECT_EQ(block, c.expected ? c.expected() : c.make());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ExifPixelSize, ::testing::ValuesIn(rewrite_cases()),
                         [](const auto& info) { return info.param.name; });

// Every format that carries Exif, shrunk from 200x120 to 40%.
ByteVector source_exif()
{
    // 200x120, with the width as a SHORT and the height as a LONG; the check below expects 80x48
    // with the same types.
    return exif_block({false, kShort, 200, kLong, 120});
}
ByteVector webp_with_exif(const ByteVector& webp)
{
    return with_webp_chunks(webp, {{"EXIF", source_exif()}});
}
ByteVector one_frame_apng_with_exif(const RgbaPicture& picture)
{
    ByteVector animation_control, frame_control;
    const auto be32 = [](ByteVector& b, std::uint32_t v) {
        for (int shift : {24, 16, 8, 0})
            b.push_back(std::uint8_t(v >> shift));
    };
    be32(animation_control, 1);  // frames
    be32(animation_control, 0);  // plays forever
    // fcTL holds sequence number 0, the frame size and a 0,0 offset, followed by the delay
    // numerator and denominator as 16-bit values and the dispose and blend bytes.
    for (std::uint32_t v : {0u, std::uint32_t(picture.width), std::uint32_t(picture.height), 0u, 0u})
        be32(frame_control, v);
    frame_control.insert(frame_control.end(), {0, 1, 0, 10, 0, 0});  // 1/10 s, no disposal, no blending
    // Bit depth 8 and colour type 6 mean RGBA; the chunks in the third argument go before the
    // pixel data.
    return assemble_png(
        {std::uint32_t(picture.width), std::uint32_t(picture.height), 8, 6}, rows_of(picture, true),
        {png_chunk("eXIf", source_exif()), png_chunk("acTL", animation_control), png_chunk("fcTL", frame_control)});
}

struct CarrierCase {
    std::string name;
    std::function<ByteVector(const RgbaPicture&)> make;
};
void PrintTo(const CarrierCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExifCarrier : public ::testing::TestWithParam<CarrierCase> {};

TEST_P(ExifCarrier, SizeFieldsFollowTheThumbnailAndTheRestStays)
{
    // quadrants(200, 120) shrunk to 40% in both directions gives 80x48.
    const ByteVector output = shrink_picture(GetParam().make(quadrants(200, 120, false)), {40, 40}).bytes;
    const PictureFacts facts = inspect(output);
    EXPECT_EQ(facts.width, 80);
    EXPECT_EQ(facts.height, 48);
    // PNG keeps Exif in its eXIf chunk, while the other formats report it through facts.exif.
    const ByteVector exif = facts.format == "png" ? chunk_data(output, "eXIf") : facts.exif;
    EXPECT_EQ(exif, exif_block({false, kShort, 80, kLong, 48}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExifCarrier,
    ::testing::Values(
        CarrierCase{"Jpeg",
                    [](const RgbaPicture& p) {
                        ByteVector app1{'E', 'x', 'i', 'f', 0, 0};
                        const ByteVector block = source_exif();
                        app1.insert(app1.end(), block.begin(), block.end());
                        return with_segments_after_start(make_jpeg(p), {jpeg_segment(0xE1, app1)});
                    }},
        CarrierCase{"PngBeforeThePixels",
                    [](const RgbaPicture& p) {
                        return assemble_png({200, 120, 8, 2}, rows_of(p, false), {png_chunk("eXIf", source_exif())});
                    }},
        CarrierCase{
            "PngAfterThePixels",
            [](const RgbaPicture& p) {
                // The fourth argument places eXIf after the pixel data.
                return assemble_png({200, 120, 8, 2}, rows_of(p, false), {}, {png_chunk("eXIf", source_exif())});
            }},
        CarrierCase{"AnimatedPng", one_frame_apng_with_exif},
        CarrierCase{"WebpLossy", [](const RgbaPicture& p) { return webp_with_exif(make_webp({p})); }},
        CarrierCase{"WebpAnimation",
                    [](const RgbaPicture& p) {
                        WebpOptions options;
                        options.frame_ms = 100;
                        // Two differing frames of 100 ms each make this a true animation.
                        return webp_with_exif(make_webp({p, quadrants(200, 120, true)}, options));
                    }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
