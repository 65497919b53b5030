// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/desktop_folder.h"

#include <QStandardPaths>

#include "util/paths.h"
#include "util/runtime_error.h"

namespace pictograve {

// An empty location raises the invalid-argument error; otherwise a separator is added only when
// missing, so "/home/a" becomes "/home/a/" and "/home/a/" stays as it is.
QString DesktopFolderFromLocation(const QString& location) {
  if (location.isEmpty()) throw RunTimeError(error_number::kInvalidArgument);
  if (location.endsWith(kPathSeparator)) return location;
  return location + kPathSeparator;
}

// Qt gives "" when it knows no desktop location, which the rule above turns into that error.
QString GetDesktopFolder() {
  return DesktopFolderFromLocation(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

}  // namespace pictograve
