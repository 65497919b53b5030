// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_size.h"
#include "pixels/resizer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace pictograve::convert {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint64_t pixels() const { return empty() ? 0 : static_cast<std::uint64_t>(width) * height; }
    bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding both.
Rect bounding_box(const Rect& a, const Rect& b);
Rect intersection(const Rect& a, const Rect& b);

// The smallest rectangle around the pixels marked so far: what a frame
// really changed on a canvas, whatever rectangle it was drawn in.
class ChangedArea {
public:
    // Marks pixels first..last (inclusive) of row y.
    void add_row_span(int y, int first, int last)
    {
        left_ = std::min(left_, first);
        right_ = std::max(right_, last + 1);
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y + 1);
    }
    Rect rect() const { return right_ <= left_ ? Rect{} : Rect{left_, top_, right_ - left_, bottom_ - top_}; }

private:
    int left_ = INT_MAX;
    int top_ = INT_MAX;
    int right_ = INT_MIN;
    int bottom_ = INT_MIN;
};

// Shrinks any rectangle of an RGBA picture on its own, each output pixel
// exactly as a shrink of the whole picture gives it, so a part that changed
// can be shrunk again without touching the rest. The picture is held only
// over an area; outside it every pixel is fully transparent. Colour is
// resampled premultiplied by alpha.
class RegionShrinker {
public:
    RegionShrinker(Size source, Size target, ResampleFilter filter);

    // The output pixels that some source pixel inside `source_rect` touches.
    Rect affected(const Rect& source_rect) const;

    // Output pixels of `target_rect`, RGBA rows of its width, from `pixels`
    // (RGBA rows of `area.width`) that hold the source over `area`.
    void shrink(const std::uint8_t* pixels, const Rect& area, const Rect& target_rect, std::uint8_t* out) const;

    // The same with the source rows handed over one by one: `row(y)` gives
    // row y of `area` (RGBA of area.width), asked for top to bottom, each at
    // most once, so a picture can be decoded as it is shrunk.
    using RowSource = std::function<const std::uint8_t*(int y)>;
    void shrink_rows(const RowSource& row, const Rect& area, const Rect& target_rect, std::uint8_t* out) const;

private:
    Size source_;
    Size target_;
    AxisTaps across_;
    AxisTaps down_;
};

}  // namespace pictograve::convert
