// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_api.h"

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
        throw ConversionError(kHeifMissingReason);
}

std::unique_ptr<HeifApi> load(const char* library_name)
{
    // Local, so its symbols never stand in for ours; never closed, since
    // encoder threads may outlive a conversion.
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ConversionError(kHeifMissingReason);
    auto api = std::make_unique<HeifApi>();
#define PICTOGRAVE_HEIF_FUNCTION(name) resolve(library, "heif_" #name, api->name);
#include "formats/heif_api_functions.inc"
#undef PICTOGRAVE_HEIF_FUNCTION
    const heif_error started = api->init(nullptr);
    if (started.code != heif_error_Ok)
        throw ConversionError(kHeifMissingReason);
    return api;
}

}  // namespace

const HeifApi& heif_api(const char* library_name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<HeifApi>> loaded;
    const std::lock_guard lock(mutex);
    auto& api = loaded[library_name];
    if (!api)
        api = load(library_name);
    return *api;
}

}  // namespace pictograve::convert
