// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_page.h"

#include "basics/conversion_error.h"

#include <algorithm>
#include <string>

namespace pictograve::convert {

namespace {

// More samples a pixel than any colour space with a few extra channels uses.
constexpr std::uint16_t kMaxSamples = 8;

[[noreturn]] void unsupported(const std::string& what)
{
    throw ConversionError("TIFF pages " + what + " are not supported");
}

[[noreturn]] void damaged(const std::string& what)
{
    throw ConversionError("damaged TIFF data (" + what + ")");
}

// `TIFFGetFieldDefaulted` supplies libtiff's default when the tag is missing. If there is no
// default, the result stays 0.
std::uint16_t defaulted16(TIFF* tiff, ttag_t tag)
{
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// For example, 1000 rows in strips of 256 give 4.
std::uint64_t rounded_up_division(std::uint64_t value, std::uint64_t by)
{
    return (value + by - 1) / by;
}

// The number of samples that carry colour. For separated pages this relies on `extra_samples`
// holding only what the ExtraSamples tag gave, so it must run before the padding in
// `read_samples`.
int colour_samples(const TiffPageLayout& layout)
{
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_MASK: return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return 3;
    case PHOTOMETRIC_SEPARATED: {
        // CMYK, or any number of inks; the samples past them are extra.
        return layout.samples - static_cast<int>(layout.extra_samples.size());
    }
    default: unsupported("in colour space " + std::to_string(layout.photometric));
    }
}

void read_samples(TIFF* tiff, TiffPageLayout& layout)
{
    layout.bits = defaulted16(tiff, TIFFTAG_BITSPERSAMPLE);
    layout.samples = defaulted16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    layout.sample_format = defaulted16(tiff, TIFFTAG_SAMPLEFORMAT);
    // Samples of unspecified format are read as unsigned integers.
    if (layout.sample_format == SAMPLEFORMAT_VOID)
        layout.sample_format = SAMPLEFORMAT_UINT;
    if (layout.sample_format == SAMPLEFORMAT_IEEEFP)
        unsupported("of floating-point samples");
    if (layout.sample_format != SAMPLEFORMAT_UINT && layout.sample_format != SAMPLEFORMAT_INT)
        unsupported("of complex samples");
    if (layout.bits < 1 || layout.bits > 16)
        unsupported("of " + std::to_string(layout.bits) + "-bit samples");
    if (layout.samples < 1 || layout.samples > kMaxSamples)
        unsupported("of " + std::to_string(layout.samples) + " samples a pixel");

    std::uint16_t extra_count = 0;
    std::uint16_t* extra_kinds = nullptr;
    // The ExtraSamples list is kept only when it is shorter than the sample count. A list covering
    // every sample is ignored.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0 &&
        extra_count < layout.samples)
        layout.extra_samples.assign(extra_kinds, extra_kinds + extra_count);

    // The colour space has no default, so a page without one is refused.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        damaged("no colour space");
    const int colour = colour_samples(layout);
    // For example, an RGB page with 2 samples needs 3 colour samples, so it is refused here.
    if (colour < 1 || colour > layout.samples)
        damaged(std::to_string(layout.samples) + " samples a pixel for its colour space");
    // Samples past the colour that the page does not describe are kept as
    // they are, like described ones of unknown meaning.
    while (static_cast<int>(layout.extra_samples.size()) < layout.samples - colour)
        layout.extra_samples.push_back(EXTRASAMPLE_UNSPECIFIED);
    if (layout.palette() && (layout.bits > 8 || layout.samples != 1))
        unsupported("of " + std::to_string(layout.bits) + "-bit palette indices with " +
                    std::to_string(layout.samples) + " samples a pixel");
    if (layout.photometric == PHOTOMETRIC_MASK && (layout.bits != 1 || layout.samples != 1))
        damaged("a transparency mask of more than one bit");
}

void read_coding(TIFF* tiff, TiffPageLayout& layout)
{
    layout.compression = defaulted16(tiff, TIFFTAG_COMPRESSION);
    // A scheme that this build of libtiff cannot decode is refused before any data is read.
    if (!TIFFIsCODECConfigured(layout.compression))
        unsupported("compressed with scheme " + std::to_string(layout.compression));
    // Only the schemes that take a predictor know the field.
    const std::uint16_t c = layout.compression;
    // For any other scheme, `predictor` keeps the layout's initial value.
    if (c == COMPRESSION_LZW || c == COMPRESSION_ADOBE_DEFLATE || c == COMPRESSION_DEFLATE || c == COMPRESSION_ZSTD ||
        c == COMPRESSION_LZMA)
        layout.predictor = defaulted16(tiff, TIFFTAG_PREDICTOR);
    if (layout.predictor == PREDICTOR_FLOATINGPOINT)
        unsupported("with the floating-point predictor");
    layout.planar = defaulted16(tiff, TIFFTAG_PLANARCONFIG);
    if (layout.planar != PLANARCONFIG_CONTIG && layout.planar != PLANARCONFIG_SEPARATE)
        damaged("planar configuration " + std::to_string(layout.planar));

    if (layout.photometric == PHOTOMETRIC_YCBCR) {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &layout.ycbcr_subsampling[0],
                              &layout.ycbcr_subsampling[1]);
        if (layout.compression == COMPRESSION_JPEG && layout.bits == 8 && !layout.separate_planes()) {
            // libjpeg turns the page into RGB and back.
            if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                damaged("JPEG colour conversion refused");
            layout.jpeg_rgb = true;
        } else if (layout.ycbcr_subsampling[0] != 1 || layout.ycbcr_subsampling[1] != 1) {
            unsupported("of subsampled YCbCr without JPEG compression");
        }
    }
}

// Strips or tiles: their shape, their number, and each one inside the file.
void read_pieces(TIFF* tiff, TiffPageLayout& layout, std::uint64_t file_size, const Limits& limits)
{
    // With separate planes, each sample has its own set of strips or tiles, and a piece row holds
    // one sample per pixel. Contiguous pages have a single set.
    const std::uint64_t planes = layout.separate_planes() ? layout.samples : 1;
    const std::uint64_t samples_in_piece_row = layout.separate_planes() ? 1 : layout.samples;
    std::uint64_t expected = 0;
    layout.tiled = TIFFIsTiled(tiff) != 0;
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tile_width);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tile_height);
        if (layout.tile_width == 0 || layout.tile_height == 0)
            damaged("tiles without a size");
        // A tile is decoded whole: it is held to the limits of a picture.
        if (layout.tile_width > limits.max_side || layout.tile_height > limits.max_side ||
            std::uint64_t{layout.tile_width} * layout.tile_height > limits.max_pixels)
            damaged("tiles of " + std::to_string(layout.tile_width) + "x" + std::to_string(layout.tile_height) +
                    " pixels");
        // For example, a tile 3 pixels wide with one 1-bit sample has rows of 3 bits, which is
        // refused. Strips are not checked this way.
        if (std::uint64_t{layout.tile_width} * samples_in_piece_row * layout.bits % 8 != 0)
            unsupported("of tiles whose rows end inside a byte");
        // For example, a 1000x600 page in 256x256 tiles with 3 separate planes needs 4 * 3 * 3 =
        // 36 tiles. The count must also fit in 32 bits and match libtiff's own.
        expected = rounded_up_division(layout.width, layout.tile_width) *
                   rounded_up_division(layout.height, layout.tile_height) * planes;
        if (expected > 0xFFFFFFFFull || TIFFNumberOfTiles(tiff) != expected)
            damaged("tile count overflow");
    } else {
        // The height is set first as the value to fall back on. It is then clamped, so a page with
        // more rows per strip than it has rows counts as a single strip.
        layout.rows_per_strip = layout.height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout.rows_per_strip);
        if (layout.rows_per_strip == 0)
            damaged("strips of no rows");
        if (layout.rows_per_strip > layout.height)
            layout.rows_per_strip = layout.height;
        // For example, 100 rows in strips of 16 make 7 strips per plane.
        expected = rounded_up_division(layout.height, layout.rows_per_strip) * planes;
        if (TIFFNumberOfStrips(tiff) != expected)
            damaged("strip count does not match the page");
    }
    const char* piece = layout.tiled ? "tile" : "strip";
    // Where there are several, their positions and lengths are tables in the
    // file, so a count the file has no room for is a lie; it is refused
    // before any table is read.
    const std::uint64_t entry_bytes = TIFFIsBigTIFF(tiff) ? 8 : 4;
    // Each piece needs one offset entry and one byte-count entry. A classic file of 1000 bytes
    // therefore has room for at most 125 pieces. A lone piece may keep both values inside its
    // directory entries, so it is exempt.
    if (expected > 1 && expected > file_size / (2 * entry_bytes))
        damaged(std::to_string(expected) + " " + piece + "s cannot fit in a file of " + std::to_string(file_size) +
                " bytes");
    for (std::uint32_t i = 0; i < expected; ++i) {
        int error = 0;
        // With on-demand loading, these reads are where libtiff first fetches each offset and byte
        // count.
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &error);
        const std::uint64_t length = error == 0 ? TIFFGetStrileByteCountWithErr(tiff, i, &error) : 0;
        if (error != 0)
            damaged(std::string("unreadable ") + piece + " table");
        if (length == 0)
            damaged(std::string(piece) + " " + std::to_string(i) + " has no data");
        // A piece that starts past the end is damage. One that starts inside but runs past the end
        // is reported as truncation.
        if (offset >= file_size)
            damaged(std::string(piece) + " " + std::to_string(i) + " starts past the end of the file");
        if (length > file_size - offset)
            throw ConversionError("truncated TIFF data");
        layout.largest_piece_bytes = std::max(layout.largest_piece_bytes, length);
    }
}

}  // namespace

// The steps run in a fixed order: the frame size is checked first, samples give the colour space
// and depth that coding depends on, and piece checks use the samples and planar setting.
TiffPageLayout read_page_layout(TIFF* tiff, std::uint64_t file_size, const Limits& limits)
{
    TiffPageLayout layout;
    // `TIFFGetField` leaves a missing width or height at 0.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    check_frame_size(layout.width, layout.height, limits);
    read_samples(tiff, layout);
    read_coding(tiff, layout);
    read_pieces(tiff, layout, file_size, limits);
    return layout;
}

}  // namespace pictograve::convert
