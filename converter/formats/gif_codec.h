// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// The frames are written to `output` as they are made (the result says so).
ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output);
// The same with the new file's bytes in the result.
ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
