// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_ycbcr.h"

#include <algorithm>

namespace pictograve::convert {

// Picks kr and kb by code point. Codes 2, 5 and 6 keep the struct's defaults, code 0 copies the
// planes as they are, and any other unlisted code returns nullopt.
std::optional<YcbcrMatrix> ycbcr_matrix(int matrix_coefficients, bool full_range, int bits)
{
    YcbcrMatrix matrix{.full_range = full_range, .bits = bits};
    switch (matrix_coefficients) {
    case 0: matrix.identity = true; break;
    case 1: matrix.kr = 0.2126, matrix.kb = 0.0722; break;
    case 2:  // unspecified: libheif takes BT.601
    case 5:
    case 6: break;
    case 4: matrix.kr = 0.30, matrix.kb = 0.11; break;
    case 7: matrix.kr = 0.212, matrix.kb = 0.087; break;
    case 9: matrix.kr = 0.2627, matrix.kb = 0.0593; break;
    default: return std::nullopt;
    }
    return matrix;
}

template <typename Sample>
void ycbcr_to_rgb(const YcbcrMatrix& matrix, const YcbcrRow& row, int left, int width, Sample* rgb)
{
    const auto* y_samples = reinterpret_cast<const Sample*>(row.y);
    const auto* cb_samples = reinterpret_cast<const Sample*>(row.cb);
    const auto* cr_samples = reinterpret_cast<const Sample*>(row.cr);
    // At 10 bits: top is 1023, middle 512 and scale 4, so the limited-range luma offset is 64.
    const double top = (1 << matrix.bits) - 1;
    const double middle = 1 << (matrix.bits - 1);
    const double scale = 1 << (matrix.bits - 8);
    // Limited range: luma 16..235 and chroma 16..240, scaled to the depth.
    const double luma_offset = matrix.full_range ? 0 : 16 * scale;
    const double luma_gain = matrix.full_range ? 1 : 255.0 / 219.0;
    const double chroma_gain = matrix.full_range ? 1 : 255.0 / 224.0;
    const double kg = 1 - matrix.kr - matrix.kb;
    // R and B follow directly from Cr and Cb, and G is what remains of luma. Example with the
    // defaults kr 0.299 and kb 0.114: r_cr is 1.402, b_cb 1.772, g_cb about -0.344 and g_cr about
    // -0.714.
    const double r_cr = 2 * (1 - matrix.kr);
    const double b_cb = 2 * (1 - matrix.kb);
    const double g_cb = -2 * matrix.kb * (1 - matrix.kb) / kg;
    const double g_cr = -2 * matrix.kr * (1 - matrix.kr) / kg;
    // Rounded half up, as lround would for these non-negative values, at a
    // fraction of its cost.
    const auto clip = [top](double v) { return static_cast<Sample>(std::clamp(v, 0.0, top) + 0.5); };
    for (int x = 0; x < width; ++x) {
        // Chroma is indexed from the start of the row, not from `left`. With `across` 2, pixels 6
        // and 7 share chroma sample 3.
        const int chroma = (left + x) / row.across;
        const double luma = (y_samples[left + x] - luma_offset) * luma_gain;
        const double cb = (cb_samples[chroma] - middle) * chroma_gain;
        const double cr = (cr_samples[chroma] - middle) * chroma_gain;
        Sample* out = rgb + static_cast<std::size_t>(x) * 3;
        // The identity matrix skips range scaling and offsets, so its samples are only clipped.
        if (matrix.identity) {
            out[0] = clip(cr_samples[chroma]);
            out[1] = clip(y_samples[left + x]);
            out[2] = clip(cb_samples[chroma]);
            continue;
        }
        out[0] = clip(luma + r_cr * cr);
        out[1] = clip(luma + g_cb * cb + g_cr * cr);
        out[2] = clip(luma + b_cb * cb);
    }
}

// Explicit instantiations matching the header's extern declarations, so the two sample types are
// compiled here only.
template void ycbcr_to_rgb<std::uint8_t>(const YcbcrMatrix&, const YcbcrRow&, int, int, std::uint8_t*);
template void ycbcr_to_rgb<std::uint16_t>(const YcbcrMatrix&, const YcbcrRow&, int, int, std::uint16_t*);

}  // namespace pictograve::convert
