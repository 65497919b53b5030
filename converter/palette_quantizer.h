#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pictograve::convert {

struct Palette {
    std::vector<std::array<std::uint8_t, 4>> colors;  // RGBA
};

struct PalettePictures {
    Palette palette;                                // shared by every picture
    std::vector<std::vector<std::uint8_t>> indices;  // per picture, one index per pixel
};

// Reduces RGBA pictures of one size to one palette of at most `max_colors`
// colours (one shared palette keeps an animation from flickering), dithered.
PalettePictures quantize_rgba(const std::vector<const std::uint8_t*>& pictures, int width, int height,
                              int max_colors);

}  // namespace pictograve::convert
