// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_size.h"

#include <string>
#include <vector>

namespace pictograve::convert {

// Shrinks the picture file at `path` in place; throws ConversionError.
// Returns what the conversion could not use (see ShrinkResult::warnings).
std::vector<std::string> convert_file(const std::string& path, ScalePercents percents, const Limits& limits = {});

}  // namespace pictograve::convert
