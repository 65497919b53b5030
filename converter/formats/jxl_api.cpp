// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_api.h"

#include "formats/runtime_library.h"

namespace pictograve::convert {

namespace {

std::unique_ptr<JxlApi> load(const char* library_name)
{
    void* library = open_runtime_library(library_name, kJxlMissingReason);
    auto api = std::make_unique<JxlApi>();
// The macro expands once per name in the function list. Each expansion resolves that name from the
// opened library into the field of the same name.
#define PICTOGRAVE_JXL_FUNCTION(name) resolve_runtime_function(library, #name, api->name, kJxlMissingReason);
#include "formats/jxl_api_functions.inc"
#undef PICTOGRAVE_JXL_FUNCTION
    return api;
}

}  // namespace

const JxlApi& jxl_api(const char* library_name)
{
    return runtime_library_once<JxlApi>(library_name, load);
}

}  // namespace pictograve::convert
