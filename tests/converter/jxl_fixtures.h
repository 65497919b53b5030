// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictograve::convert::testing {

using JxlBytes = std::vector<std::uint8_t>;

// Pictures written by libjxl's own encoder from synthetic pixels: smooth
// ramps with a bright square off-centre, so any turn or mirror shows.
struct JxlFixture {
    int width = 96;
    int height = 64;
    int bits = 8;
    bool grey = false;
    bool alpha = false;
    bool lossless = false;
    bool container = false;  // else the bare codestream
    int orientation = 1;     // 1 to 8, as Exif counts them
    JxlBytes exif;           // a TIFF block, stored in an Exif box after the offset word
    bool compress_exif = false;
    std::string xmp;  // stored in an "xml " box
    JxlBytes icc;     // the original profile, else sRGB
    int frames = 1;   // more than one: an animation, each frame a little different
};
JxlBytes make_jxl(const JxlFixture& fixture);

// A file whose header gives a `width` x `height` canvas, of which it codes
// only an 8x8 layer: a few hundred bytes that claim a huge picture.
JxlBytes make_jxl_claiming(int width, int height);

// An ICC profile of the Display P3 space, as libjxl writes it.
JxlBytes display_p3_profile();

// A JPEG recompressed losslessly into JPEG XL: the file holds the data to
// rebuild that JPEG (a jbrd box).
JxlBytes make_jxl_from_jpeg(const std::vector<std::uint8_t>& jpeg);

// One frame decoded as interleaved grey/RGB (+alpha), 16 bits a sample
// (0-65535 whatever the stored depth).
struct JxlPixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint16_t> samples;
};

struct JxlPicture {
    bool container = false;
    int width = 0;  // as stored
    int height = 0;
    int bits = 0;
    int alpha_bits = 0;
    int orientation = 1;
    bool lossless = false;          // kept in its original colour space
    std::vector<JxlPixels> stored;  // every frame, as stored
    JxlPixels shown;                // the first frame as a viewer shows it
    std::vector<std::uint32_t> durations;
    std::vector<std::string> box_types;  // every box of the container, in order
    JxlBytes exif;                       // the Exif box, offset word included
    std::string xmp;
    JxlBytes icc;  // the original profile as the decoder gives it
};
JxlPicture read_jxl(const JxlBytes& file);

// Peak signal-to-noise ratio of two pictures of one shape, in dB, over the
// colour samples.
double jxl_psnr(const JxlPixels& a, const JxlPixels& b);
// The same over the alpha samples.
double jxl_alpha_psnr(const JxlPixels& a, const JxlPixels& b);

}  // namespace pictograve::convert::testing
