// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pictograve::convert {

struct Palette {
    std::vector<std::array<std::uint8_t, 4>> colors;  // RGBA
};

struct PalettePictures {
    Palette palette;                                 // shared by every picture
    std::vector<std::vector<std::uint8_t>> indices;  // per picture, one index per pixel
};

// Reduces RGBA pictures of one size to one palette of at most `max_colors`
// colours (one shared palette keeps an animation from flickering), dithered.
PalettePictures quantize_rgba(const std::vector<const std::uint8_t*>& pictures, int width, int height, int max_colors);

// The same for pictures seen one at a time, so only one is ever held: every
// picture is first added, then each is mapped in turn. Mapping may refine
// the palette a little, so each mapping returns the palette its indices use.
class SharedPalette {
public:
    explicit SharedPalette(int max_colors);
    ~SharedPalette();
    SharedPalette(const SharedPalette&) = delete;
    SharedPalette& operator=(const SharedPalette&) = delete;

    void add(const std::uint8_t* rgba, int width, int height);
    const Palette& map(const std::uint8_t* rgba, int width, int height, std::vector<std::uint8_t>& indices);

private:
    struct Quantizer;
    std::unique_ptr<Quantizer> quantizer_;
    Palette palette_;
};

}  // namespace pictograve::convert
