// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/read_once.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace pictograve::convert {

void release_input_pages(Bytes data, std::size_t begin, std::size_t end)
{
    if (data.size() < kReleaseInputsFrom || begin >= end || end > data.size())
        return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data.data() + begin);
    const auto last = reinterpret_cast<std::uintptr_t>(data.data() + end);
    const std::uintptr_t from = (first + page - 1) / page * page;
    const std::uintptr_t to = last / page * page;
    // Paging out never loses data (unlike dropping the pages), whether the
    // bytes are a mapping of the file or a copy; where the system cannot do
    // it, nothing changes.
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_PAGEOUT);
}

}  // namespace pictograve::convert
