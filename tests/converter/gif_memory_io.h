// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "picture_fixtures.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace pictograve::convert::testing {

// giflib writes a GIF to the ByteVector in UserData through this.
inline int gif_append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<ByteVector*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// giflib reads a GIF held in memory through this.
struct GifSource {
    const ByteVector* bytes;
    std::size_t at = 0;
    static int read(GifFileType* gif, GifByteType* out, int length)
    {
        auto* self = static_cast<GifSource*>(gif->UserData);
        const std::size_t n = std::min<std::size_t>(length, self->bytes->size() - self->at);
        std::memcpy(out, self->bytes->data() + self->at, n);
        self->at += n;
        return static_cast<int>(n);
    }
};

}  // namespace pictograve::convert::testing
