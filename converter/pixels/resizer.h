// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pictograve::convert {

// Which source samples one output sample is made of, and their weights.
struct AxisTaps {
    std::vector<int> first;      // first source index for each output index
    std::vector<int> count;      // number of source samples
    std::vector<int> offset;     // where its weights start in `weights`
    std::vector<float> weights;  // normalised to sum 1
};

enum class ResampleFilter {
    // Sharpest: a windowed sinc of three lobes.
    Lanczos3,
    // Mitchell-Netravali cubic (B = C = 1/3): no visible ringing, so hard
    // transparency edges get no halo of overshooting alpha and colour.
    Mitchell,
};

// Taps for shrinking `source` samples to `target` (target <= source).
// `extent` is how much of the picture the source samples cover, in samples
// (0: all of them): the last one may cover less than a whole sample, as a
// decoder that shrinks by n/8 rounds its size up.
AxisTaps filter_taps(ResampleFilter filter, int source, int target, double extent = 0);

// The part of the source that is picture, in source pixels; 0 for a whole side.
struct SourceExtent {
    double width = 0;
    double height = 0;
};

// Shrinks a picture whose rows arrive one at a time, top to bottom, so the
// whole source never has to be held: each row is folded into the few output
// rows that use it (vertical pass), and an output row is filtered across
// (horizontal pass) as soon as its last source row has arrived.
// Samples are interleaved, 1 to 8 a pixel; when `last_is_alpha`, colour is resampled
// premultiplied so transparent pixels do not bleed into their neighbours.
template <typename Sample>
class Resizer {
public:
    // Receives each finished output row, top to bottom; the row is only valid
    // during the call.
    using RowSink = std::function<void(const Sample* row)>;

    Resizer(int source_width, int source_height, int target_width, int target_height, int channels, bool last_is_alpha,
            ResampleFilter filter = ResampleFilter::Lanczos3);
    // Hands each output row to `sink` instead of keeping the picture, so
    // neither side is ever held whole; pixels() then holds only the last row.
    Resizer(int source_width, int source_height, int target_width, int target_height, int channels, bool last_is_alpha,
            ResampleFilter filter, RowSink sink, SourceExtent extent = {});

    // Bytes a resizer of this shape allocates: its weight tables, the rows it
    // sums into and, unless `to_sink`, the output picture.
    static std::uint64_t memory_need(int source_width, int source_height, int target_width, int target_height,
                                     int channels, ResampleFilter filter, bool to_sink);

    void push_row(const Sample* row);
    bool complete() const { return finished_rows_ == target_height_; }

    int width() const { return target_width_; }
    int height() const { return target_height_; }
    int channels() const { return channels_; }
    const std::vector<Sample>& pixels() const { return output_; }
    std::vector<Sample> take_pixels() { return std::move(output_); }

private:
    void finish_output_row(int row, std::vector<float>& sums);
    std::vector<float> acquire_sum_row();

    int source_width_;
    int source_height_;
    int target_width_;
    int target_height_;
    int channels_;
    bool last_is_alpha_;
    int lanes_;  // floats per pixel inside: RGB is padded to four for vector maths
    AxisTaps across_;
    AxisTaps down_;
    std::vector<Sample> output_;
    std::vector<float> source_row_;
    std::vector<float> across_row_;
    RowSink sink_;
    std::vector<std::vector<float>> active_sums_;  // one per started output row, oldest first
    std::vector<std::vector<float>> spare_sums_;
    int next_source_row_ = 0;
    int first_active_row_ = 0;
    int finished_rows_ = 0;
};

extern template class Resizer<std::uint8_t>;
extern template class Resizer<std::uint16_t>;

// Convenience for pictures already decoded whole.
template <typename Sample>
std::vector<Sample> resize_pixels(const Sample* pixels, int source_width, int source_height, int target_width,
                                  int target_height, int channels, bool last_is_alpha,
                                  ResampleFilter filter = ResampleFilter::Lanczos3)
{
    Resizer<Sample> resizer(source_width, source_height, target_width, target_height, channels, last_is_alpha, filter);
    const std::size_t stride = static_cast<std::size_t>(source_width) * channels;
    for (int y = 0; y < source_height; ++y)
        resizer.push_row(pixels + stride * y);
    return resizer.take_pixels();
}

}  // namespace pictograve::convert
