// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/pointer_picture.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace pictograve {
namespace {

// Cursor files keep the hot spot of their first image where icon files keep
// its colour planes and bit count: bytes 10 to 13, after the six-byte header
// (reserved, type 2 for a cursor, image count) and four bytes of sizes.
std::optional<QPoint> HotSpotOfCursorFile(const QByteArray& bytes) {
  if (bytes.size() < 14) return std::nullopt;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  if (qFromLittleEndian<quint16>(data + 2) != 2) return std::nullopt;
  return QPoint(qFromLittleEndian<quint16>(data + 10), qFromLittleEndian<quint16>(data + 12));
}

}  // namespace

std::optional<QCursor> LoadPointerPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  file.close();

  QImageReader reader(path, "ico");
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const QPixmap picture = QPixmap::fromImage(image);
  if (const auto hotSpot = HotSpotOfCursorFile(bytes)) return QCursor(picture, hotSpot->x(), hotSpot->y());
  return QCursor(picture);
}

}  // namespace pictograve
