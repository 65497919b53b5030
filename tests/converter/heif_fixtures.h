// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictograve::convert::testing {

using HeifBytes = std::vector<std::uint8_t>;

// Pictures written by libheif's own encoder from synthetic pixels: smooth
// ramps with a bright square off-centre, so any turn or mirror shows.
struct HeifFixture {
    bool avif = false;
    int width = 96;
    int height = 64;
    int bits = 8;
    bool alpha = false;
    int rotation = 0;            // irot: quarter turns anticlockwise
    int mirror_axis = -1;        // imir after it: 0 vertical axis, 1 horizontal; -1 none
    HeifBytes exif;              // a TIFF block, stored as an Exif item
    int pictures = 1;            // top-level pictures; each a little smaller than the one before
    int primary = 0;             // which of them is primary
    const char* chroma = "420";  // the encoder's chroma subsampling: "420", "422" or "444"
    bool grey = false;           // one grey channel (no alpha then)
};
HeifBytes make_heif(const HeifFixture& fixture);

// One picture decoded by libheif as interleaved RGB(A), 16 bits a sample
// whatever the depth (samples keep their own range).
struct HeifPixels {
    int width = 0;
    int height = 0;
    int bits = 0;
    int channels = 0;
    std::vector<std::uint16_t> samples;
};

struct HeifPicture {
    bool primary = false;
    HeifPixels stored;            // decoded without its transformations
    HeifPixels shown;             // decoded as a viewer shows it
    std::vector<HeifBytes> exif;  // Exif blocks as stored (offset word included)
};

// Every top-level picture of a file, in file order.
std::vector<HeifPicture> read_heif(const HeifBytes& file);

// Peak signal-to-noise ratio of two pictures of one shape, in dB, over the
// colour samples, against the top of their sample range.
double heif_psnr(const HeifPixels& a, const HeifPixels& b);

// A HEIC grid item of `columns` x `rows` square tiles, each coded apart,
// as phones write their photos.
HeifBytes make_heif_grid_of(int tile_side, int columns, int rows);

// A grid whose item claims `tiles` tiles, all pointing at one coded tile.
HeifBytes make_heif_grid_claiming(int tiles);

}  // namespace pictograve::convert::testing
