// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/conversion_error.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pictograve::convert {

// A codec library opened only when a picture needs it. Local, so its symbols
// never stand in for ours; never closed, since its threads may outlive a
// conversion. Throws ConversionError(missing_reason) when it is absent.
inline void* open_runtime_library(const char* library_name, const char* missing_reason)
{
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ConversionError(missing_reason);
    return library;
}

// One function of such a library into its typed slot of a function table.
template <typename Function>
void resolve_runtime_function(void* library, const char* name, Function& function, const char* missing_reason)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw ConversionError(missing_reason);
}

// The function table of `library_name`, made by `load` the first time it is
// asked for and kept for the life of the process.
template <typename Api>
const Api& runtime_library_once(const char* library_name, std::unique_ptr<Api> (*load)(const char*))
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Api>> loaded;
    const std::lock_guard lock(mutex);
    auto& api = loaded[library_name];
    if (!api)
        api = load(library_name);
    return *api;
}

}  // namespace pictograve::convert
