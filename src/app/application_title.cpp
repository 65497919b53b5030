// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/application_title.h"

#include "util/runtime_error.h"

namespace pictograve {

QString DeriveApplicationTitle(const QString& productName) {
  QString title = productName;
  // The loop runs at least once, so even a name of 40 characters or fewer loses its last word:
  // "Pictograve Software" gives "Pictograve".
  do {
    const qsizetype lastSpace = title.lastIndexOf(QLatin1Char(' '));
    if (lastSpace < 0) throw RunTimeError(error_number::kInvalidArgument);
    title.truncate(lastSpace);
  } while (title.size() > 40);
  return title;
}

}  // namespace pictograve
