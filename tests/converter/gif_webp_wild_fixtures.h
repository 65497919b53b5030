// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "picture_fixtures.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pictograve::convert::testing {

// One frame of a crafted GIF: a rectangle of the screen filled with a
// pattern from a four-colour table (red, green, blue, white); index 3 is the
// transparent one when `transparent` is set.
struct CraftedGifFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    int pattern = 0;   // which pattern of indices fills it
    int disposal = 0;  // as in the graphics control block
    bool transparent = false;
    int delay = 5;
    bool interlaced = false;
};
ByteVector craft_gif(int screen_width, int screen_height, const std::vector<CraftedGifFrame>& frames, int loops = 0);

// A GIF of a small screen whose one frame's header promises this size and
// whose pixel data is empty.
ByteVector gif_with_frame_header(int frame_width, int frame_height);

// Every frame of a GIF as a viewer shows it, RGBA over the whole screen.
struct ShownGif {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> delays;
};
ShownGif show_gif(const ByteVector& bytes);

// Where each frame of a GIF lies (left, top, width, height), read without
// drawing any screen.
struct GifLayout {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 4>> frames;
};
GifLayout gif_layout(const ByteVector& bytes);

// Every frame of a WebP animation as shown, RGBA over the canvas, read with
// the format's own animation decoder.
struct ShownWebp {
    int width = 0;
    int height = 0;
    int loops = 0;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> durations;  // milliseconds
};
ShownWebp show_webp(const ByteVector& bytes);

// A still lossless WebP of one colour, tiny whatever its size.
ByteVector uniform_lossless_webp(int width, int height);

// A WebP animation of `frames` copies of one small lossless frame, with the
// container written directly (as large as wanted, at once).
ByteVector webp_animation_of_copies(int width, int height, int frames);

}  // namespace pictograve::convert::testing
