// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pictograve::convert {

// Lowers this process's data limit (RLIMIT_DATA) to `bytes`, never raising
// it: past it every allocation fails, in our code and in the codec libraries
// alike, so a mistake in the memory formulas ends in a refusal instead of in
// a machine that swaps. Returns false when the limit could not be set.
bool limit_own_memory(std::uint64_t bytes);

// Whether an allocation has failed in this process (malloc, calloc, realloc
// or an aligned allocation returned nothing). Only the converter program
// is linked with the watch.
bool allocation_failed();

}  // namespace pictograve::convert
