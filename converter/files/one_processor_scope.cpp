// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/one_processor_scope.h"

namespace pictograve::convert {

OneProcessorScope::OneProcessorScope()
{
    // If the mask cannot be read, restrict_ stays false and the destructor does nothing.
    if (sched_getaffinity(0, sizeof saved_, &saved_) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &saved_))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Stops at the lowest allowed processor; restrict_ makes the destructor restore the mask
        // only when it was narrowed.
        restrict_ = sched_setaffinity(0, sizeof one, &one) == 0;
        return;
    }
}

OneProcessorScope::~OneProcessorScope()
{
    if (restrict_)
        sched_setaffinity(0, sizeof saved_, &saved_);
}

}  // namespace pictograve::convert
