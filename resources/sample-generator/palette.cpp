// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "palette.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Squared distance in RGB, ignoring alpha; the largest is 3 × 255², which fits an int.
int DistanceSquared(QRgb a, QRgb b) {
  const int red = qRed(a) - qRed(b), green = qGreen(a) - qGreen(b), blue = qBlue(a) - qBlue(b);
  return red * red + green * green + blue * blue;
}

}  // namespace

// The palette is the up to 256 most frequent colours; every pixel then gets the index of the
// nearest palette colour.
QImage ToFrequentColourPalette(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  std::unordered_map<QRgb, int> counts;
  for (int y = 0; y < source.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    // Alpha is forced to opaque, so colours that differ only in the alpha byte count as one.
    for (int x = 0; x < source.width(); ++x) ++counts[row[x] | 0xff000000u];
  }
  std::vector<std::pair<QRgb, int>> byFrequency(counts.begin(), counts.end());
  // Equal counts are ordered by colour value, so the palette does not depend on the hash map's
  // iteration order.
  std::sort(byFrequency.begin(), byFrequency.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  QList<QRgb> palette;
  for (size_t i = 0; i < byFrequency.size() && i < 256; ++i) palette << byFrequency[i].first;

  // Each distinct colour searches the palette once; later pixels of that colour reuse the index.
  std::unordered_map<QRgb, uchar> nearest;
  QImage indexed(source.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  for (int y = 0; y < source.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      const QRgb colour = row[x] | 0xff000000u;
      auto found = nearest.find(colour);
      if (found == nearest.end()) {
        // On equal distances the lower index wins; a colour in the palette maps to its own entry,
        // the only one at distance 0.
        int best = 0;
        for (int i = 1; i < palette.size(); ++i) {
          if (DistanceSquared(colour, palette[i]) < DistanceSquared(colour, palette[best])) best = i;
        }
        found = nearest.emplace(colour, static_cast<uchar>(best)).first;
      }
      out[x] = found->second;
    }
  }
  return indexed;
}
