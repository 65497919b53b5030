// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_signature.h"

#include <algorithm>
#include <array>

namespace pictograve::convert {

namespace {

constexpr std::array<std::uint8_t, 2> kCodestreamSignature{0xFF, 0x0A};
// A 12-byte box of type "JXL " holding 0D 0A 87 0A.
constexpr std::array<std::uint8_t, 12> kContainerSignature{0x00, 0x00, 0x00, 0x0C, 'J',  'X',
                                                           'L',  ' ',  0x0D, 0x0A, 0x87, 0x0A};

template <std::size_t N>
bool starts_with(Bytes data, const std::array<std::uint8_t, N>& signature)
{
    return data.size() >= N && std::equal(signature.begin(), signature.end(), data.begin());
}

}  // namespace

JxlWrapping detect_jxl_wrapping(Bytes data)
{
    if (starts_with(data, kCodestreamSignature))
        return JxlWrapping::Codestream;
    if (starts_with(data, kContainerSignature))
        return JxlWrapping::Container;
    return JxlWrapping::None;
}

}  // namespace pictograve::convert
