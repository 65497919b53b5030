// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pictograve::convert::testing {

using ByteVector = std::vector<std::uint8_t>;

// A picture of four solid quadrants, top-left red, top-right green,
// bottom-left blue, bottom-right white, which shows any swap of channels,
// rows or columns. With alpha, the bottom-right quadrant is fully
// transparent and the bottom-left half transparent.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
RgbaPicture quadrants(int width, int height, bool with_alpha);

ByteVector minimal_icc_profile(bool grey);
// A little-endian TIFF block holding one Orientation tag.
ByteVector exif_with_orientation(int orientation);

// One scan of a coding script, as libjpeg takes it: the components it
// codes, its spectral selection and its successive approximation.
struct JpegScan {
    int components = 1;
    std::array<int, 4> component_index{};
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
};

struct JpegOptions {
    int quality = 90;
    bool grey = false;
    bool progressive = false;
    bool with_exif = false;  // orientation 6
    bool with_icc = false;
    int restart_in_rows = 0;        // a restart marker after every this many rows of blocks
    std::vector<JpegScan> scans{};  // the coding script; libjpeg's own when empty
};
ByteVector make_jpeg(const RgbaPicture& picture, const JpegOptions& options = {});

enum class PngKind {
    Grey1,
    Grey8,
    GreyAlpha8,
    Rgb8,
    Rgba8,
    Rgb16,
    Rgba16,
    Palette,
    PaletteAlpha,
    RgbTransparentColour
};
struct PngOptions {
    PngKind kind = PngKind::Rgba8;
    bool interlaced = false;
    bool with_icc = false;
    bool with_exif = false;
};
ByteVector make_png(const RgbaPicture& picture, const PngOptions& options = {});

struct GifOptions {
    int delay = 7;                    // hundredths of a second
    std::optional<int> loops;         // NETSCAPE loop count
    bool transparent_corner = false;  // bottom-right quadrant transparent
};
ByteVector make_gif(const std::vector<RgbaPicture>& frames, const GifOptions& options = {});

ByteVector make_bmp(const RgbaPicture& picture, int bits_per_pixel);

// The bitmap kind of icon picture, 24 or 32 bits (32 keeps the alpha), with
// a mask hiding the fully transparent pixels.
ByteVector make_icon_bitmap(const RgbaPicture& picture, int bits_per_pixel);
// An icon file holding these pictures (icon bitmaps or PNGs) in this order.
ByteVector make_ico(const std::vector<ByteVector>& pictures);

// One picture of an icon file.
struct IconFacts {
    bool png = false;
    int listed_width = 0;  // from the directory, 0 read as 256
    int listed_height = 0;
    int bit_depth = 0;               // bitmaps: bits per pixel
    bool mask_matches_alpha = true;  // bitmaps: mask set exactly where alpha is 0
    RgbaPicture picture;
};

struct WebpOptions {
    bool lossless = false;
    bool with_icc = false;
    bool with_exif = false;
    int frame_ms = 0;          // more than one frame: an animation with this duration each
    std::optional<int> loops;  // animation loop count
};
ByteVector make_webp(const std::vector<RgbaPicture>& frames, const WebpOptions& options = {});
// The WebP file assembled again with these chunks (a FourCC and its data,
// such as "EXIF" or "ICCP") set in it.
ByteVector with_webp_chunks(const ByteVector& webp, const std::vector<std::pair<std::string, ByteVector>>& chunks);

// What a test needs to know about a picture, read with the image libraries.
struct PictureFacts {
    std::string format;  // "jpeg", "png", "gif", "bmp", "webp", "ico" or "unknown"
    int width = 0;
    int height = 0;
    int frames = 0;
    int bit_depth = 0;     // per sample (PNG), per pixel (BMP)
    int colour_type = -1;  // PNG colour type
    int components = 0;    // JPEG
    bool transparency = false;
    ByteVector icc;
    ByteVector exif;          // TIFF block, without the "Exif\0\0" prefix
    std::vector<int> delays;  // GIF: hundredths of a second; WebP: milliseconds
    std::optional<int> loops;
    std::array<std::uint16_t, 64> luminance_table{};  // JPEG
    RgbaPicture first_frame;                          // as RGBA
    std::vector<IconFacts> icons;                     // ICO: every picture; the fields above tell of the first
};
PictureFacts inspect(const ByteVector& bytes);

// The colour at a point given as fractions of width and height.
std::array<int, 4> colour_at(const RgbaPicture& picture, double fx, double fy);

}  // namespace pictograve::convert::testing
