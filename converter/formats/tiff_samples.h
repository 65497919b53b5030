// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictograve::convert {

// Samples of 1 to 16 bits as TIFF stores them: packed from the top bit of
// each byte, each row starting on a byte; 8- and 16-bit samples whole (16-bit
// ones in the machine's order, as libtiff hands them over).
template <typename Sample>
void unpack_samples(const std::uint8_t* packed, std::size_t count, int bits, Sample* out, std::size_t out_step);
template <typename Sample>
void pack_samples(const Sample* values, std::size_t count, std::size_t in_step, int bits, std::uint8_t* packed);

// Bytes of a row of `count` samples of `bits` bits.
inline std::size_t packed_bytes(std::uint64_t count, int bits)
{
    return static_cast<std::size_t>((count * static_cast<std::uint64_t>(bits) + 7) / 8);
}

// Maps stored sample values to the full range of the held sample type (8
// bits for depths up to 8, else 16) and back to a depth when writing.
// Signed samples are shifted by half their range so that resampling treats
// them as the ordered numbers they are.
template <typename Sample>
class SampleScale {
public:
    SampleScale(int bits, bool is_signed);
    Sample to_full(Sample stored) const { return identity_ ? flip(stored) : up_[stored]; }
    Sample from_full(Sample full) const { return identity_ ? flip(full) : down_[full]; }
    bool identity() const { return identity_ && flip_ == 0; }

private:
    Sample flip(Sample v) const { return static_cast<Sample>(v ^ flip_); }
    bool identity_;
    Sample flip_ = 0;
    std::vector<Sample> up_;
    std::vector<Sample> down_;
};

extern template class SampleScale<std::uint8_t>;
extern template class SampleScale<std::uint16_t>;

}  // namespace pictograve::convert
