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

void* open_library(const char* name)
{
    // Local, so its symbols never stand in for ours; never closed, since
    // worker threads may outlive a conversion.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ConversionError(kJxlMissingReason);
    return library;
}

std::unique_ptr<JxlApi> load(const char* library_name, const char* threads_library_name)
{
    void* library = open_library(library_name);
    void* threads = open_library(threads_library_name);
    auto api = std::make_unique<JxlApi>();
#define PICTOGRAVE_JXL_FUNCTION(name) resolve(library, #name, api->name);
#include "formats/jxl_api_functions.inc"
#undef PICTOGRAVE_JXL_FUNCTION
    resolve(threads, "JxlThreadParallelRunnerCreate", api->JxlThreadParallelRunnerCreate);
    resolve(threads, "JxlThreadParallelRunnerDestroy", api->JxlThreadParallelRunnerDestroy);
    resolve(threads, "JxlThreadParallelRunner", api->JxlThreadParallelRunner);
    return api;
}

}  // namespace

const JxlApi& jxl_api(const char* library_name, const char* threads_library_name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<JxlApi>> loaded;
    const std::lock_guard lock(mutex);
    auto& api = loaded[std::string(library_name) + '\n' + threads_library_name];
    if (!api)
        api = load(library_name, threads_library_name);
    return *api;
}

}  // namespace pictograve::convert
