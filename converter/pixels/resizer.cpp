// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pixels/resizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace pictograve::convert {

namespace {

constexpr double kLanczosLobes = 3.0;

// A windowed sinc with three lobes, 3·sin(πx)·sin(πx/3)/(πx)²; near zero it returns the limit 1 to
// avoid dividing zero by zero, and it returns zero from three on.
double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= kLanczosLobes)
        return 0.0;
    const double pix = std::numbers::pi * x;
    return kLanczosLobes * std::sin(pix) * std::sin(pix / kLanczosLobes) / (pix * pix);
}

// A Mitchell–Netravali cubic with B = C = 1/3, nonzero only for |x| < 2; its value of 8/9 at zero
// does not matter, since filter_taps normalises every window.
double mitchell(double x)
{
    constexpr double b = 1.0 / 3.0;
    constexpr double c = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
    return 0.0;
}

// This is 255 for 8-bit samples and 65535 for 16-bit ones, the scale that alpha is measured
// against.
template <typename Sample>
constexpr float max_sample()
{
    return static_cast<float>(std::numeric_limits<Sample>::max());
}

// Filters one row of column sums across; templated on the channel count so
// the inner loop has a fixed shape.
template <int Channels>
void filter_across(const float* sums, const AxisTaps& taps, int target_width, float* out)
{
    for (int x = 0; x < target_width; ++x) {
        const float* weights = taps.weights.data() + taps.offset[x];
        const float* src = sums + static_cast<std::size_t>(taps.first[x]) * Channels;
        float acc[Channels] = {};
        for (int k = 0; k < taps.count[x]; ++k) {
            const float w = weights[k];
            for (int c = 0; c < Channels; ++c)
                acc[c] += w * src[k * Channels + c];
        }
        for (int c = 0; c < Channels; ++c)
            out[x * Channels + c] = acc[c];
    }
}

// Four lanes (RGBA, or RGB padded) as one vector: one multiply-add per tap.
using Float4 = float __attribute__((vector_size(16)));

// src is a plain float array with no vector alignment, so lanes are loaded and stored through
// memcpy.
template <>
void filter_across<4>(const float* sums, const AxisTaps& taps, int target_width, float* out)
{
    for (int x = 0; x < target_width; ++x) {
        const float* weights = taps.weights.data() + taps.offset[x];
        const float* src = sums + static_cast<std::size_t>(taps.first[x]) * 4;
        // Two running sums halve the wait on each addition's latency.
        Float4 even = {0, 0, 0, 0};
        Float4 odd = {0, 0, 0, 0};
        const int count = taps.count[x];
        int k = 0;
        // Taps go two at a time into separate sums; an odd count leaves one tap for the step
        // below.
        for (; k + 1 < count; k += 2) {
            Float4 first;
            Float4 second;
            std::memcpy(&first, src + k * 4, sizeof first);
            std::memcpy(&second, src + k * 4 + 4, sizeof second);
            even += weights[k] * first;
            odd += weights[k + 1] * second;
        }
        if (k < count) {
            Float4 last;
            std::memcpy(&last, src + k * 4, sizeof last);
            even += weights[k] * last;
        }
        const Float4 acc = even + odd;
        std::memcpy(out + x * 4, &acc, sizeof acc);
    }
}

}  // namespace

// Weights for one axis are kept as flat runs: output i uses count[i] source samples from first[i],
// with its weights starting at offset[i]. An extent that is zero, negative or beyond source means
// the whole source.
AxisTaps filter_taps(ResampleFilter filter, int source, int target, double extent)
{
    if (extent <= 0 || extent > source)
        extent = source;
    AxisTaps taps;
    taps.first.resize(target);
    taps.count.resize(target);
    taps.offset.resize(target);
    // With the same size and the full extent, each output copies one source sample with weight 1,
    // and no filter is evaluated.
    if (source == target && extent == source) {
        for (int i = 0; i < target; ++i) {
            taps.first[i] = i;
            taps.count[i] = 1;
            taps.offset[i] = i;
        }
        taps.weights.assign(target, 1.0f);
        return taps;
    }
    const double scale = extent / target;
    // A last sample covering less than a whole one stands for that part only.
    const double last_cover = extent - (source - 1);
    // Example: an extent of 10.5 over 11 samples gives last_cover 0.5 and last_centre 10.25, the
    // middle of the covered half of the last sample.
    const double last_centre = (source - 1 + extent) / 2;
    // When shrinking, the filter is widened by the scale so that every source sample is covered;
    // when enlarging, it keeps its own width. Example: 1000 to 100 with Lanczos gives scale 10 and
    // a reach of 30 source samples on each side.
    const double filter_scale = std::max(scale, 1.0);
    const bool lanczos = filter == ResampleFilter::Lanczos3;
    const double support = (lanczos ? kLanczosLobes : 2.0) * filter_scale;
    std::vector<double> raw;
    for (int i = 0; i < target; ++i) {
        // Output i centres on source position (i + 0.5) * scale; lo and hi round the reach to
        // whole samples and clip it to the picture.
        const double center = (i + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(center - support + 0.5)));
        const int hi = std::min(source, static_cast<int>(std::floor(center + support + 0.5)));
        raw.clear();
        double sum = 0;
        for (int x = lo; x < hi; ++x) {
            const bool last = x == source - 1;
            const double distance = ((last ? last_centre : x + 0.5) - center) / filter_scale;
            double w = lanczos ? lanczos3(distance) : mitchell(distance);
            if (last)
                w *= last_cover;
            raw.push_back(w);
            sum += w;
        }
        taps.first[i] = lo;
        taps.count[i] = hi - lo;
        taps.offset[i] = static_cast<int>(taps.weights.size());
        for (double w : raw)
            taps.weights.push_back(static_cast<float>(sum != 0 ? w / sum : 1.0 / raw.size()));
    }
    return taps;
}

template <typename Sample>
Resizer<Sample>::Resizer(int source_width, int source_height, int target_width, int target_height, int channels,
                         bool last_is_alpha, ResampleFilter filter)
    : Resizer(source_width, source_height, target_width, target_height, channels, last_is_alpha, filter, RowSink{})
{
}

// lanes_ pads three channels to four so RGB uses the four-lane path; with a sink, output_ holds a
// single row that each finished row overwrites.
template <typename Sample>
Resizer<Sample>::Resizer(int source_width, int source_height, int target_width, int target_height, int channels,
                         bool last_is_alpha, ResampleFilter filter, RowSink sink, SourceExtent extent)
    : source_width_(source_width),
      source_height_(source_height),
      target_width_(target_width),
      target_height_(target_height),
      channels_(channels),
      last_is_alpha_(last_is_alpha),
      lanes_(channels == 3 ? 4 : channels),
      across_(filter_taps(filter, source_width, target_width, extent.width)),
      down_(filter_taps(filter, source_height, target_height, extent.height)),
      output_(static_cast<std::size_t>(target_width) * (sink ? 1 : target_height) * channels),
      source_row_(static_cast<std::size_t>(source_width) * lanes_),
      across_row_(static_cast<std::size_t>(target_width) * lanes_),
      sink_(std::move(sink))
{
}

namespace {

// Bytes of the weight tables for one axis, from the filter's reach.
std::uint64_t taps_bytes(ResampleFilter filter, int source, int target)
{
    // Estimates the table bytes from the filter's reach instead of building the tables: about 2 *
    // lobes * scale taps per output plus two for rounding, one float per tap, three ints per
    // output, and one double per tap for filter_taps's raw list. Example: Lanczos from 1000 to 100
    // gives 62 taps.
    const double lobes = filter == ResampleFilter::Lanczos3 ? kLanczosLobes : 2.0;
    const double scale = std::max(1.0, static_cast<double>(source) / target);
    const std::uint64_t taps = source == target ? 1 : static_cast<std::uint64_t>(2 * lobes * scale) + 2;
    return static_cast<std::uint64_t>(target) * (taps * sizeof(float) + 3 * sizeof(int)) + taps * sizeof(double);
}

}  // namespace

template <typename Sample>
std::uint64_t Resizer<Sample>::memory_need(int source_width, int source_height, int target_width, int target_height,
                                           int channels, ResampleFilter filter, bool to_sink)
{
    const std::uint64_t lanes = channels == 3 ? 4 : static_cast<std::uint64_t>(channels);
    const double lobes = filter == ResampleFilter::Lanczos3 ? kLanczosLobes : 2.0;
    // An output row sums every source row within the filter's reach, so at
    // most this many are open at once, plus the converted source row.
    const std::uint64_t open_rows = source_height == target_height ? 1 : static_cast<std::uint64_t>(2 * lobes) + 2;
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(source_width) * lanes * sizeof(float);
    const std::uint64_t output_rows = to_sink ? 1 : static_cast<std::uint64_t>(target_height);
    // The sum rows and the converted source row are each source_width * lanes floats, the across
    // row is target_width * lanes floats, and the output is one row with a sink or every row
    // without one.
    return taps_bytes(filter, source_width, target_width) + taps_bytes(filter, source_height, target_height) +
           (open_rows + 1) * row_bytes + static_cast<std::uint64_t>(target_width) * lanes * sizeof(float) +
           output_rows * target_width * channels * sizeof(Sample);
}

template <typename Sample>
std::vector<float> Resizer<Sample>::acquire_sum_row()
{
    // Finished rows are recycled rather than freed, so each output row does not allocate its own;
    // a reused row is zeroed because sums accumulate into it.
    if (spare_sums_.empty())
        return std::vector<float>(source_row_.size(), 0.0f);
    std::vector<float> row = std::move(spare_sums_.back());
    spare_sums_.pop_back();
    std::fill(row.begin(), row.end(), 0.0f);
    return row;
}

template <typename Sample>
void Resizer<Sample>::push_row(const Sample* row)
{
    // Rows beyond source_height are ignored, so extra pushes do nothing.
    if (next_source_row_ >= source_height_)
        return;
    const int r = next_source_row_++;
    const std::size_t samples = source_row_.size();
    float* src = source_row_.data();
    // Colour is premultiplied by alpha as a fraction of the sample maximum, while alpha stays in
    // sample units. Example with 8-bit samples: red 200 at alpha 128 becomes about 100.4.
    if (last_is_alpha_) {
        const int ch = channels_;
        const float to_unit = 1.0f / max_sample<Sample>();
        for (std::size_t x = 0; x < samples; x += ch) {
            const float alpha = row[x + ch - 1];
            const float factor = alpha * to_unit;
            for (int c = 0; c < ch - 1; ++c)
                src[x + c] = row[x + c] * factor;
            src[x + ch - 1] = alpha;
        }
    } else if (lanes_ != channels_) {
        const std::size_t pixels = static_cast<std::size_t>(source_width_);
        for (std::size_t x = 0; x < pixels; ++x) {
            src[x * 4] = row[x * 3];
            src[x * 4 + 1] = row[x * 3 + 1];
            src[x * 4 + 2] = row[x * 3 + 2];
            src[x * 4 + 3] = 0.0f;
        }
    } else {
        for (std::size_t i = 0; i < samples; ++i)
            src[i] = row[i];
    }

    // Opens a sum row for each following output row whose first tap is this row or above; outputs
    // open in order, since first taps never decrease.
    while (first_active_row_ + static_cast<int>(active_sums_.size()) < target_height_ &&
           down_.first[first_active_row_ + active_sums_.size()] <= r)
        active_sums_.push_back(acquire_sum_row());

    // Each open output adds this row, weighted by its tap for row r; an output whose window does
    // not include r skips it.
    for (std::size_t k = 0; k < active_sums_.size(); ++k) {
        const int j = first_active_row_ + static_cast<int>(k);
        const int index = r - down_.first[j];
        if (index < 0 || index >= down_.count[j])
            continue;
        const float w = down_.weights[down_.offset[j] + index];
        float* sums = active_sums_[k].data();
        for (std::size_t i = 0; i < samples; ++i)
            sums[i] += w * src[i];
    }

    // An output whose last tap is row r is complete, so it is filtered across and written, and its
    // sum row goes to the spare list; outputs finish top to bottom, so the open ones stay a run
    // starting at first_active_row_.
    while (!active_sums_.empty() && down_.first[first_active_row_] + down_.count[first_active_row_] <= r + 1) {
        finish_output_row(first_active_row_, active_sums_.front());
        spare_sums_.push_back(std::move(active_sums_.front()));
        active_sums_.erase(active_sums_.begin());
        ++first_active_row_;
    }
}

template <typename Sample>
void Resizer<Sample>::finish_output_row(int row, std::vector<float>& sums)
{
    float* across = across_row_.data();
    switch (lanes_) {
    case 1: filter_across<1>(sums.data(), across_, target_width_, across); break;
    case 2: filter_across<2>(sums.data(), across_, target_width_, across); break;
    case 4: filter_across<4>(sums.data(), across_, target_width_, across); break;
    // More channels (CMYK with alpha, colour with several extra samples).
    case 5: filter_across<5>(sums.data(), across_, target_width_, across); break;
    case 6: filter_across<6>(sums.data(), across_, target_width_, across); break;
    case 7: filter_across<7>(sums.data(), across_, target_width_, across); break;
    default: filter_across<8>(sums.data(), across_, target_width_, across); break;
    }
    constexpr float top = max_sample<Sample>();
    const auto to_sample = [top](float v) { return static_cast<Sample>(std::clamp(v, 0.0f, top) + 0.5f); };
    // With a sink, each row is written into the one buffer and handed over at once, so the sink
    // must use it before the next push_row.
    Sample* out = sink_ ? output_.data() : output_.data() + static_cast<std::size_t>(row) * target_width_ * channels_;
    const std::size_t samples = across_row_.size();
    if (last_is_alpha_) {
        const int ch = channels_;
        for (std::size_t x = 0; x < samples; x += ch) {
            // Alpha is clamped before dividing, so overshoot from the filters' negative lobes
            // cannot give a negative or oversized factor, and zero alpha writes zero colour.
            // Example with 8-bit samples: an alpha sum of 100 and a red sum of 50 give factor 2.55
            // and red 128.
            const float alpha = std::clamp(across[x + ch - 1], 0.0f, top);
            const float factor = alpha > 0.0f ? top / alpha : 0.0f;
            for (int c = 0; c < ch - 1; ++c)
                out[x + c] = to_sample(across[x + c] * factor);
            out[x + ch - 1] = to_sample(alpha);
        }
    } else if (lanes_ != channels_) {
        for (int x = 0; x < target_width_; ++x) {
            out[x * 3] = to_sample(across[x * 4]);
            out[x * 3 + 1] = to_sample(across[x * 4 + 1]);
            out[x * 3 + 2] = to_sample(across[x * 4 + 2]);
        }
    } else {
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = to_sample(across[i]);
    }
    ++finished_rows_;
    if (sink_)
        sink_(out);
}

// Only 8-bit and 16-bit samples are built, since the member definitions live in this file.
template class Resizer<std::uint8_t>;
template class Resizer<std::uint16_t>;

}  // namespace pictograve::convert
