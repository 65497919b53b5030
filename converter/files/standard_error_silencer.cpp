// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/standard_error_silencer.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace pictograve::convert {

StandardErrorSilencer::StandardErrorSilencer()
{
    // Flushed first so that output already buffered reaches the real standard error.
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    // Keeps a close-on-exec copy of standard error. If redirecting fails, the copy is closed and
    // saved_ = -1 makes the destructor do nothing.
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && dup2(null, STDERR_FILENO) < 0) {
        close(saved_);
        saved_ = -1;
    }
    close(null);
}

StandardErrorSilencer::~StandardErrorSilencer()
{
    if (saved_ < 0)
        return;
    // Flushed so that what was buffered while silenced goes to /dev/null before the original is
    // put back.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace pictograve::convert
