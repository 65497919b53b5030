// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture_fixtures.h"

namespace pictograve::convert::testing {

// A Windows metafile's own header and a small drawing: a window, a brush, a
// rectangle and an ellipse over it, and the end record.
ByteVector metafile_body();

struct Box {
    std::int16_t left, top, right, bottom;
    std::uint16_t units_per_inch;
};
// The same metafile behind a placeable header with this box and units per inch.
ByteVector placeable_metafile(Box box);

}  // namespace pictograve::convert::testing
