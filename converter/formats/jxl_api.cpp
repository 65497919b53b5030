// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_api.h"

#include "basics/conversion_error.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pictograve::convert {

namespace {

template <typename Function>
void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw ConversionError(kJxlMissingReason);
}

std::unique_ptr<JxlApi> load(const char* library_name)
{
    // Local, so its symbols never stand in for ours; never closed, as
    // nothing is gained by it at the end of a conversion.
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ConversionError(kJxlMissingReason);
    auto api = std::make_unique<JxlApi>();
#define PICTOGRAVE_JXL_FUNCTION(name) resolve(library, #name, api->name);
#include "formats/jxl_api_functions.inc"
#undef PICTOGRAVE_JXL_FUNCTION
    return api;
}

}  // namespace

const JxlApi& jxl_api(const char* library_name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<JxlApi>> loaded;
    const std::lock_guard lock(mutex);
    auto& api = loaded[library_name];
    if (!api)
        api = load(library_name);
    return *api;
}

}  // namespace pictograve::convert
