// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/allocation_watch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include <sys/resource.h>

// The converter is linked with --wrap for the C allocation functions, so
// every call to them, from our code, libstdc++'s operator new and each codec
// library, lands here first. A failure is noted: the codecs report it in
// their own ways ("damaged data", NULL, an error code), and the program then
// names it for what it is.

namespace {

std::atomic<bool> failed{false};

void* noted(void* block, std::size_t size)
{
    if (block == nullptr && size != 0)
        failed.store(true, std::memory_order_relaxed);
    return block;
}

}  // namespace

extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void* __real_aligned_alloc(std::size_t alignment, std::size_t size);
void* __real_memalign(std::size_t alignment, std::size_t size);
int __real_posix_memalign(void** block, std::size_t alignment, std::size_t size);

void* __wrap_malloc(std::size_t size)
{
    return noted(__real_malloc(size), size);
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    return noted(__real_calloc(count, size), count * size);
}

void* __wrap_realloc(void* block, std::size_t size)
{
    return noted(__real_realloc(block, size), size);
}

void* __wrap_aligned_alloc(std::size_t alignment, std::size_t size)
{
    return noted(__real_aligned_alloc(alignment, size), size);
}

void* __wrap_memalign(std::size_t alignment, std::size_t size)
{
    return noted(__real_memalign(alignment, size), size);
}

int __wrap_posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    const int error = __real_posix_memalign(block, alignment, size);
    if (error != 0 && size != 0)
        failed.store(true, std::memory_order_relaxed);
    return error;
}

}  // extern "C"

namespace pictograve::convert {

bool limit_own_memory(std::uint64_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0)
        return false;
    const rlim_t wanted = static_cast<rlim_t>(bytes);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= wanted)
        return true;  // already as low or lower (a caller's own cap)
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    return ::setrlimit(RLIMIT_DATA, &limit) == 0;
}

bool allocation_failed()
{
    return failed.load(std::memory_order_relaxed);
}

}  // namespace pictograve::convert
