// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window's design measures are in twips: 1440 to the inch, 15 to the
// pixel at 96 dots per inch. Qt lays out in logical pixels and scales those
// to the screen, so one conversion serves every screen density.

#include <QRect>
#include <cmath>

namespace pictograve {

inline constexpr double kTwipsPerPixel = 15.0;

inline int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

inline QRect TwipsRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace pictograve
