// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/allocation_watch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include <sys/resource.h>

// The converter defines the C allocation functions itself, on top of the C
// library's own, so every call to them lands here first: from our code,
// operator new and the static codec archives, and also from the libraries
// loaded at run time (the executable's definitions come first for them). A
// failure is noted: the codecs report it in their own ways ("damaged data",
// NULL, an error code, or a fault), and the program then names it for what
// it is. Under the address sanitizer, whose own allocator must stay in
// place, nothing is watched.

#if defined(__SANITIZE_ADDRESS__)
#define PICTOGRAVE_WATCH_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define PICTOGRAVE_WATCH_ALLOCATIONS 0
#endif
#endif
#ifndef PICTOGRAVE_WATCH_ALLOCATIONS
#define PICTOGRAVE_WATCH_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> failed{false};

[[maybe_unused]] void* noted(void* block, std::size_t size)
{
    if (block == nullptr && size != 0)
        failed.store(true, std::memory_order_relaxed);
    return block;
}

}  // namespace

#if PICTOGRAVE_WATCH_ALLOCATIONS
extern "C" {

// The C library's own allocator, under the names it exports for this use.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size)
{
    return noted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return noted(__libc_calloc(count, size), count * size);
}

void* realloc(void* block, std::size_t size)
{
    return noted(__libc_realloc(block, size), size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    return noted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* const aligned = noted(__libc_memalign(alignment, size), size);
    if (aligned == nullptr && size != 0)
        return ENOMEM;
    *block = aligned;
    return 0;
}

void* valloc(std::size_t size)
{
    return noted(__libc_valloc(size), size);
}

void* pvalloc(std::size_t size)
{
    return noted(__libc_pvalloc(size), size);
}

}  // extern "C"
#endif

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
