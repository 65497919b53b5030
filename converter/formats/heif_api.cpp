// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_api.h"

#include "formats/runtime_library.h"

namespace pictograve::convert {

namespace {

// Opens the library, resolves each function named in heif_api_functions.inc into the matching
// HeifApi member, and then starts libheif; a failure at any step is reported only as
// kHeifMissingReason.
std::unique_ptr<HeifApi> load(const char* library_name)
{
    void* library = open_runtime_library(library_name, kHeifMissingReason);
    auto api = std::make_unique<HeifApi>();
#define PICTOGRAVE_HEIF_FUNCTION(name) resolve_runtime_function(library, "heif_" #name, api->name, kHeifMissingReason);
#include "formats/heif_api_functions.inc"
#undef PICTOGRAVE_HEIF_FUNCTION
    // libheif is initialised here, after every function is resolved, and a failed start is treated
    // as if the library were missing.
    const heif_error started = api->init(nullptr);
    if (started.code != heif_error_Ok)
        throw ConversionError(kHeifMissingReason);
    return api;
}

}  // namespace

const HeifApi& heif_api(const char* library_name)
{
    // Later calls with the same name get the instance made by the first call.
    return runtime_library_once<HeifApi>(library_name, load);
}

}  // namespace pictograve::convert
