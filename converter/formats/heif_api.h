// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libheif/heif.h>

namespace pictograve::convert {

// libheif registers all its codecs as it loads (tens of millions of
// instructions), so it is opened only when a HEIF picture arrives.
inline constexpr const char* kHeifLibraryName = "libheif.so.1";
inline constexpr const char* kHeifMissingReason = "HEIF pictures need the libheif1 package";

// The libheif functions the converter calls, with the prototypes of its
// public header.
struct HeifApi {
#define PICTOGRAVE_HEIF_FUNCTION(name) decltype(&::heif_##name) name = nullptr;
#include "formats/heif_api_functions.inc"
#undef PICTOGRAVE_HEIF_FUNCTION
};

// Opens the library (once per name in a process) and resolves every
// function. Throws ConversionError(kHeifMissingReason) when the library or
// any of its functions is missing; the loader's own message is never shown.
const HeifApi& heif_api(const char* library_name = kHeifLibraryName);

}  // namespace pictograve::convert
