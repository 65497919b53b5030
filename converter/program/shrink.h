// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"
#include "files/input_file.h"

namespace pictograve::convert {

// Decodes a picture held in memory, shrinks it and encodes it again in the
// same format: hands it to the codec of the format its first bytes show.
// Throws ConversionError with a short reason on any failure.
// The new file's bytes come back in the result.
ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits = {});

// The same, with the new file's bytes written to `output` (nothing when the
// result is unchanged): as they are made where the codec can, else at the end.
ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output);

// The same for an open file. TIFF is read piece by piece as it is decoded,
// so the file is never held whole; other formats are read into memory first.
ShrinkResult shrink_file(InputFile& file, ScalePercents percents, const Limits& limits);
ShrinkResult shrink_file(InputFile& file, ScalePercents percents, const Limits& limits, OutputSink& output);

}  // namespace pictograve::convert
