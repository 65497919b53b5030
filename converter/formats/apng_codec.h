// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// Shrinks an animated PNG (see is_animated_png) frame by frame: each frame is
// drawn on the canvas as a viewer draws it, and the whole canvas is shrunk
// and written as a full frame, with the source's delay and loop count.
// The frames are written to `output` as they are made (the result says so).
ShrinkResult shrink_apng(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output);
// The same with the new file's bytes in the result.
ShrinkResult shrink_apng(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
