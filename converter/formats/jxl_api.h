// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/decode.h>
#include <jxl/encode.h>

namespace pictograve::convert {

// libjxl is several megabytes of codec with its own start-up work, so it is
// opened only when a JPEG XL picture arrives, like libheif.
inline constexpr const char* kJxlLibraryName = "libjxl.so.0.7";
inline constexpr const char* kJxlMissingReason = "JPEG XL pictures need the libjxl0.7 package";

// The libjxl functions the converter calls, with the prototypes of its
// public headers.
struct JxlApi {
#define PICTOGRAVE_JXL_FUNCTION(name) decltype(&::name) name = nullptr;
#include "formats/jxl_api_functions.inc"
#undef PICTOGRAVE_JXL_FUNCTION
};

// Opens the library (once per name in a process) and resolves every
// function. Throws ConversionError(kJxlMissingReason) when the library or any
// of its functions is missing; the loader's own message is never shown.
const JxlApi& jxl_api(const char* library_name = kJxlLibraryName);

}  // namespace pictograve::convert
