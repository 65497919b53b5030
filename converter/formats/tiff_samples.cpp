// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_samples.h"

#include <cstring>
#include <limits>

namespace pictograve::convert {

// Samples are read most significant bit first. out_step spaces the outputs, so one plane's samples
// can fill every out_step-th slot of an interleaved row.
template <typename Sample>
void unpack_samples(const std::uint8_t* packed, std::size_t count, int bits, Sample* out, std::size_t out_step)
{
    if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * out_step] = packed[i];
        return;
    }
    if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, packed + 2 * i, 2);
            out[i * out_step] = static_cast<Sample>(v);
        }
        return;
    }
    if (bits == 1) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * out_step] = static_cast<Sample>(packed[i >> 3] >> (7 - (i & 7)) & 1);
        return;
    }
    const std::uint32_t mask = (1u << bits) - 1;
    std::size_t bit = 0;
    for (std::size_t i = 0; i < count; ++i, bit += static_cast<std::size_t>(bits)) {
        // Up to 16 bits starting anywhere in a byte span at most three bytes.
        const std::size_t byte = bit >> 3;
        const int used = static_cast<int>(bit & 7);
        // A 10-bit sample at index 1 starts at bit 10, in byte 1 with 2 bits used, and spans (2 +
        // 10 + 7) >> 3 = 2 bytes. The 16-bit window is then shifted right by 16 - 2 - 10 = 4 and
        // masked to 10 bits.
        const int span = (used + bits + 7) >> 3;
        std::uint32_t window = 0;
        for (int b = 0; b < span; ++b)
            window = window << 8 | packed[byte + static_cast<std::size_t>(b)];
        out[i * out_step] = static_cast<Sample>(window >> (span * 8 - used - bits) & mask);
    }
}

template <typename Sample>
void pack_samples(const Sample* values, std::size_t count, std::size_t in_step, int bits, std::uint8_t* packed)
{
    if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            packed[i] = static_cast<std::uint8_t>(values[i * in_step]);
        return;
    }
    if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(values[i * in_step]);
            std::memcpy(packed + 2 * i, &v, 2);
        }
        return;
    }
    // The output is zeroed first because bits are only ever set. Only the low `bits` bits of each
    // value are stored, most significant first, and the tail of the last byte stays zero.
    std::memset(packed, 0, packed_bytes(count, bits));
    std::size_t bit = 0;
    for (std::size_t i = 0; i < count; ++i, bit += static_cast<std::size_t>(bits)) {
        const std::uint32_t v = values[i * in_step];
        for (int b = bits - 1; b >= 0; --b) {
            const std::size_t at = bit + static_cast<std::size_t>(bits - 1 - b);
            if (v >> b & 1)
                packed[at >> 3] |= static_cast<std::uint8_t>(0x80 >> (at & 7));
        }
    }
}

template <typename Sample>
SampleScale<Sample>::SampleScale(int bits, bool is_signed) : identity_(bits == std::numeric_limits<Sample>::digits)
{
    // Other depths get two tables that round to nearest. Going from 4 to 8 bits maps 1 to (255 +
    // 7) / 15 = 17 and 15 to 255, and 128 maps back to (1920 + 127) / 255 = 8. Signed samples have
    // their top bit flipped before scaling up and after scaling down.
    const std::uint32_t full = std::numeric_limits<Sample>::max();
    const std::uint32_t top = (1u << bits) - 1;
    const auto flip_stored = static_cast<std::uint32_t>(is_signed ? 1u << (bits - 1) : 0);
    // At the Sample's full width no tables are built and only the flip is kept.
    if (identity_) {
        flip_ = static_cast<Sample>(flip_stored);
        return;
    }
    up_.resize(std::size_t{top} + 1);
    for (std::uint32_t v = 0; v <= top; ++v)
        up_[v] = static_cast<Sample>(((v ^ flip_stored) * full + top / 2) / top);
    down_.resize(std::size_t{full} + 1);
    for (std::uint32_t v = 0; v <= full; ++v)
        down_[v] = static_cast<Sample>(((v * top + full / 2) / full) ^ flip_stored);
}

template class SampleScale<std::uint8_t>;
template class SampleScale<std::uint16_t>;
template void unpack_samples(const std::uint8_t*, std::size_t, int, std::uint8_t*, std::size_t);
template void unpack_samples(const std::uint8_t*, std::size_t, int, std::uint16_t*, std::size_t);
template void pack_samples(const std::uint8_t*, std::size_t, std::size_t, int, std::uint8_t*);
template void pack_samples(const std::uint16_t*, std::size_t, std::size_t, int, std::uint8_t*);

}  // namespace pictograve::convert
