// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// A Windows metafile is drawn from vector records; its only stored size is
// the placeable header in front of it (a bounding box in logical units and
// how many of those units make an inch). Shrinking it makes it display at
// the percents of that size with its drawing unchanged: only the header is
// written again, the records stay byte for byte. A metafile without that
// header is refused, since it stores no size to shrink.
ShrinkResult shrink_wmf(Bytes data, ScalePercents percents);

}  // namespace pictograve::convert
