// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sched.h>

namespace pictograve::convert {

// While it lives, the calling thread (and every thread it starts) may run on
// one processor only, the first it was allowed. Libraries that size their
// thread pools from the processors they may use then start one thread: dav1d
// keeps a whole frame's coefficients when it decodes on several, 35 MB for
// 12 megapixels, and libheif offers no way to tell it otherwise.
class OneProcessorScope {
public:
    OneProcessorScope();
    ~OneProcessorScope();
    OneProcessorScope(const OneProcessorScope&) = delete;
    OneProcessorScope& operator=(const OneProcessorScope&) = delete;

private:
    cpu_set_t saved_{};
    bool restrict_ = false;
};

}  // namespace pictograve::convert
