// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_tags.h"

#include "formats/jpeg_codec.h"
#include "formats/jpeg_quality.h"

#include <algorithm>
#include <cstring>

namespace pictograve::convert {

namespace {

constexpr ttag_t kTextTags[] = {TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,        TIFFTAG_MODEL,     TIFFTAG_SOFTWARE,
                                TIFFTAG_DATETIME,         TIFFTAG_ARTIST,      TIFFTAG_COPYRIGHT, TIFFTAG_DOCUMENTNAME,
                                TIFFTAG_PAGENAME,         TIFFTAG_HOSTCOMPUTER};

// Hands any zero result from TIFFSetField to throw_tiff_failure. Every field shares one message,
// so a page is never written with a field quietly dropped.
void check(TiffFailure& failure, int ok)
{
    if (!ok)
        throw_tiff_failure(failure, "a field could not be copied");
}

// libjpeg's order of the 64 coefficients as a table stores them.
constexpr int kZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

}  // namespace

// Each field is copied only when TIFFGetField finds it in the source page. A set that fails is
// reported through check, so copying stops at the first field that cannot be written.
void copy_page_tags(TIFF* from, TIFF* to, TiffFailure& failure)
{
    std::uint32_t subfile = 0;
    if (TIFFGetField(from, TIFFTAG_SUBFILETYPE, &subfile))
        check(failure, TIFFSetField(to, TIFFTAG_SUBFILETYPE, subfile));
    std::uint16_t page = 0;
    std::uint16_t pages = 0;
    // PAGENUMBER carries two values, the page index and the page count, so they are read and
    // written as a pair.
    if (TIFFGetField(from, TIFFTAG_PAGENUMBER, &page, &pages))
        check(failure, TIFFSetField(to, TIFFTAG_PAGENUMBER, page, pages));
    std::uint16_t orientation = 0;
    if (TIFFGetField(from, TIFFTAG_ORIENTATION, &orientation))
        check(failure, TIFFSetField(to, TIFFTAG_ORIENTATION, orientation));
    float resolution = 0;
    // One float serves both resolutions. Each is written before the next read replaces it.
    if (TIFFGetField(from, TIFFTAG_XRESOLUTION, &resolution))
        check(failure, TIFFSetField(to, TIFFTAG_XRESOLUTION, resolution));
    if (TIFFGetField(from, TIFFTAG_YRESOLUTION, &resolution))
        check(failure, TIFFSetField(to, TIFFTAG_YRESOLUTION, resolution));
    std::uint16_t unit = 0;
    if (TIFFGetField(from, TIFFTAG_RESOLUTIONUNIT, &unit))
        check(failure, TIFFSetField(to, TIFFTAG_RESOLUTIONUNIT, unit));
    std::uint16_t ink_set = 0;
    if (TIFFGetField(from, TIFFTAG_INKSET, &ink_set))
        check(failure, TIFFSetField(to, TIFFTAG_INKSET, ink_set));
    std::uint16_t positioning = 0;
    if (TIFFGetField(from, TIFFTAG_YCBCRPOSITIONING, &positioning))
        check(failure, TIFFSetField(to, TIFFTAG_YCBCRPOSITIONING, positioning));
    // These two fields come as a byte count plus a pointer. One that is present but has zero
    // length or null data is skipped, not copied empty.
    for (const ttag_t tag : {TIFFTAG_ICCPROFILE, TIFFTAG_XMLPACKET}) {
        std::uint32_t length = 0;
        void* data = nullptr;
        if (TIFFGetField(from, tag, &length, &data) && length > 0 && data != nullptr)
            check(failure, TIFFSetField(to, tag, length, data));
    }
    for (const ttag_t tag : kTextTags) {
        const char* text = nullptr;
        if (TIFFGetField(from, tag, &text) && text != nullptr)
            check(failure, TIFFSetField(to, tag, text));
    }
}

// Walks the markers of the shared JPEGTABLES stream to the first DQT segment. It reorders that
// segment's 64 entries from zigzag to natural order and estimates quality from them, capped at
// kJpegQualityCap. A missing tag, a non-marker byte, a bad length or a short table all give 75.
int tiff_jpeg_quality(TIFF* tiff)
{
    std::uint32_t length = 0;
    const std::uint8_t* tables = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &length, &tables) || tables == nullptr)
        return 75;
    // The first quantisation table (luminance) of the tables-only stream.
    for (std::uint32_t at = 2; at + 4 <= length;) {
        // The walk starts after the 2-byte start marker and needs 4 bytes (marker and length) per
        // step. Any byte other than 0xFF where a marker should be ends it.
        if (tables[at] != 0xFF)
            break;
        const std::uint8_t marker = tables[at + 1];
        // The big-endian length counts its own two bytes but not the marker. So the next segment
        // starts at at + 2 + segment: a 67-byte DQT at 2 leads to 71.
        const std::uint32_t segment = static_cast<std::uint32_t>(tables[at + 2]) << 8 | tables[at + 3];
        if (segment < 2 || at + 2 + segment > length)
            break;
        // The high nibble of the byte after the length is the precision: 0 means 8-bit entries (64
        // bytes), anything else 16-bit (128 bytes). The 3 covers the length and that byte, so an
        // 8-bit table needs a segment of at least 67.
        if (marker == 0xDB && segment >= 3) {
            const std::uint8_t precision = tables[at + 4] >> 4;
            const std::uint32_t needed = precision == 0 ? 64 : 128;
            if (segment < 3 + needed)
                break;
            std::uint16_t natural[64] = {};
            for (int i = 0; i < 64; ++i) {
                // Entries start 5 bytes into the segment: 2 for the marker, 2 for the length, 1
                // for precision and id. 16-bit entries are big-endian.
                const std::uint8_t* value = tables + at + 5 + (precision == 0 ? i : 2 * i);
                natural[kZigzagToNatural[i]] =
                    precision == 0 ? value[0] : static_cast<std::uint16_t>(value[0] << 8 | value[1]);
            }
            return std::min(estimate_jpeg_quality(natural), kJpegQualityCap);
        }
        at += 2 + segment;
    }
    return 75;
}

// Reads the first 16 bytes of strip or tile 0 straight from the file, not through libtiff's
// decoder. Bytes 12 to 15 follow RIFF, its size and WEBP. An offset error or a short read gives
// false.
bool tiff_webp_lossless(TIFF* tiff, const ByteSource& file)
{
    int error = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, 0, &error);
    // A RIFF header, then the first chunk's name.
    std::uint8_t start[16] = {};
    if (error != 0 || file.read_at(offset, start, sizeof start) != sizeof start)
        return false;
    return std::memcmp(start + 12, "VP8L", 4) == 0;
}

}  // namespace pictograve::convert
