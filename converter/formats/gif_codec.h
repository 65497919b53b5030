// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
