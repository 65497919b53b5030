// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>

// An 8-bit indexed copy whose palette is the picture's 256 most frequent
// colours; every other colour takes the nearest of them. Suits pictures of
// flat areas and banded gradients, without the grain of dithering.
QImage ToFrequentColourPalette(const QImage& picture);
