// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pixels/region_shrinker.h"

#include <algorithm>
#include <deque>

namespace pictograve::convert {

// An empty side is ignored, so folding rectangles into an empty Rect{} starts from the first real
// one. Example: {0,0,2,2} and {5,1,1,3} give {0,0,6,4}.
Rect bounding_box(const Rect& a, const Rect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const int left = std::min(a.left, b.left);
    const int top = std::min(a.top, b.top);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

// Touching or disjoint rectangles give an empty Rect{}; {0,0,4,4} and {2,2,4,4} give {2,2,2,2}.
Rect intersection(const Rect& a, const Rect& b)
{
    const int left = std::max(a.left, b.left);
    const int top = std::max(a.top, b.top);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

namespace {

// Output indices [first, end) whose taps reach into source [from, to).
std::pair<int, int> affected_span(const AxisTaps& taps, int from, int to)
{
    // Both scans rely on tap windows never starting or ending earlier than the one before, as
    // filter_taps builds them, so the outputs reaching a span form one run. Example: 100 to 50
    // with Mitchell gives output i the taps [2i-3, 2i+5); source [10, 12) yields first 3 (its taps
    // end at 11) and end 8 (its taps start at 13).
    const int count = static_cast<int>(taps.first.size());
    int first = 0;
    while (first < count && taps.first[first] + taps.count[first] <= from)
        ++first;
    int end = first;
    while (end < count && taps.first[end] < to)
        ++end;
    return {first, end};
}

}  // namespace

// The tap tables for each axis are built once here and shared by every later affected and shrink
// call.
RegionShrinker::RegionShrinker(Size source, Size target, ResampleFilter filter)
    : source_(source),
      target_(target),
      across_(filter_taps(filter, source.width, target.width)),
      down_(filter_taps(filter, source.height, target.height))
{
}

Rect RegionShrinker::affected(const Rect& source_rect) const
{
    // Only the part inside the picture can reach an output; a rectangle wholly outside affects
    // nothing.
    const Rect inside = intersection(source_rect, {0, 0, source_.width, source_.height});
    if (inside.empty())
        return {};
    const auto [x0, x1] = affected_span(across_, inside.left, inside.right());
    const auto [y0, y1] = affected_span(down_, inside.top, inside.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

void RegionShrinker::shrink(const std::uint8_t* pixels, const Rect& area, const Rect& target_rect,
                            std::uint8_t* out) const
{
    // The buffer holds only the area, so row y starts y - area.top rows of area.width pixels in.
    const std::size_t stride = static_cast<std::size_t>(area.width) * 4;
    shrink_rows([&](int y) { return pixels + static_cast<std::size_t>(y - area.top) * stride; }, area, target_rect,
                out);
}

void RegionShrinker::shrink_rows(const RowSource& row_at, const Rect& area, const Rect& target_rect,
                                 std::uint8_t* out) const
{
    // Four floats per wanted output column: the window and the sums cover only target_rect's
    // columns, not whole output rows.
    const std::size_t lanes = static_cast<std::size_t>(target_rect.width) * 4;
    // Source rows filtered across, premultiplied, for the output columns
    // wanted; a window slides down as output rows are finished.
    std::deque<std::vector<float>> window;
    int window_first = 0;
    // Rows outside the area come back as zeros, the same as fully transparent pixels, and row_at
    // is never asked for them.
    const auto filtered_row = [&](int y) {
        std::vector<float> row(lanes, 0.0f);
        if (y < area.top || y >= area.bottom())
            return row;
        const std::uint8_t* source = row_at(y);
        for (int x = 0; x < target_rect.width; ++x) {
            const int tx = target_rect.left + x;
            const int first = across_.first[tx];
            const int from = std::max(first, area.left);
            const int to = std::min(first + across_.count[tx], area.right());
            // Shifted back by first so that weights[sx] is the weight of source column sx; taps
            // cut off by the area are not summed, since those pixels are transparent.
            const float* weights = across_.weights.data() + across_.offset[tx] - first;
            float sum[4] = {0, 0, 0, 0};
            for (int sx = from; sx < to; ++sx) {
                const std::uint8_t* p = source + static_cast<std::size_t>(sx - area.left) * 4;
                // A transparent pixel adds nothing to any sum, so skipping it changes no result.
                if (p[3] == 0)
                    continue;
                const float w = weights[sx];
                // Colour is weighted by alpha as a fraction of 255 while alpha keeps its 0 to 255
                // scale; the division at the end undoes this.
                const float alpha_weight = w * (p[3] * (1.0f / 255.0f));
                sum[0] += alpha_weight * p[0];
                sum[1] += alpha_weight * p[1];
                sum[2] += alpha_weight * p[2];
                sum[3] += w * p[3];
            }
            std::copy_n(sum, 4, row.data() + static_cast<std::size_t>(x) * 4);
        }
        return row;
    };

    std::vector<float> sums(lanes);
    for (int y = 0; y < target_rect.height; ++y) {
        const int ty = target_rect.top + y;
        const int first = down_.first[ty];
        const int count = down_.count[ty];
        if (window.empty())
            window_first = first;
        // Rows above this output's first tap are no longer needed, as later outputs start no
        // higher; if every row was dropped, the window restarts at first, so rows in between are
        // never filtered.
        while (window_first < first && !window.empty()) {
            window.pop_front();
            ++window_first;
        }
        if (window.empty())
            window_first = first;
        // Each source row is filtered across once and appended in order, which keeps the
        // top-to-bottom, at-most-once promise made to row_at.
        while (window_first + static_cast<int>(window.size()) < first + count)
            window.push_back(filtered_row(window_first + static_cast<int>(window.size())));

        std::fill(sums.begin(), sums.end(), 0.0f);
        const float* weights = down_.weights.data() + down_.offset[ty];
        for (int k = 0; k < count; ++k) {
            const int sy = first + k;
            if (sy < area.top || sy >= area.bottom())
                continue;
            const float w = weights[k];
            const std::vector<float>& row = window[sy - window_first];
            for (std::size_t i = 0; i < lanes; ++i)
                sums[i] += w * row[i];
        }
        std::uint8_t* line = out + static_cast<std::size_t>(y) * lanes;
        const auto to_sample = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
        for (std::size_t i = 0; i < lanes; i += 4) {
            const float alpha = std::clamp(sums[i + 3], 0.0f, 255.0f);
            // Dividing by alpha undoes the premultiplication. Example: weights 0.5 and 0.5 over an
            // opaque red pixel and a transparent one give a red sum of 127.5 and an alpha of
            // 127.5, so factor 2 restores red 255 and alpha rounds to 128; zero alpha writes
            // transparent black.
            const float factor = alpha > 0.0f ? 255.0f / alpha : 0.0f;
            line[i] = to_sample(sums[i] * factor);
            line[i + 1] = to_sample(sums[i + 1] * factor);
            line[i + 2] = to_sample(sums[i + 2] * factor);
            line[i + 3] = to_sample(alpha);
        }
    }
}

}  // namespace pictograve::convert
