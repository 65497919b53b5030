// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/conversion_error.h"

#include <webp/encode.h>

namespace pictograve::convert {

// A libwebp encoder picture that frees what it holds however the encoding ends.
struct WebpPicture {
    WebPPicture picture;
    WebpPicture()
    {
        if (!WebPPictureInit(&picture))
            throw ConversionError("cannot start the WebP encoder");
    }
    ~WebpPicture() { WebPPictureFree(&picture); }
    WebpPicture(const WebpPicture&) = delete;
    WebpPicture& operator=(const WebpPicture&) = delete;
};

}  // namespace pictograve::convert
