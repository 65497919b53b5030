// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Pointer pictures read from cursor (.cur) and icon (.ico) files. A cursor
// file names its own hot spot; an icon is held by its centre.

#include <QCursor>
#include <QString>
#include <optional>

namespace pictograve {

// The pointer the file holds; empty when it cannot be read as a picture.
std::optional<QCursor> LoadPointerPicture(const QString& path);

}  // namespace pictograve
