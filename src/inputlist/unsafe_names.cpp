// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/unsafe_names.h"

#include <QList>

#include "util/file_name_text.h"

namespace pictograve {

// Each code is checked as a whole code point, so a character outside the basic plane is one value
// above 159 and passes.
bool HasUnsafeCharacters(const QString& name) {
  for (const uint code : QStringView(name).toUcs4()) {
    if (code < 32 || (code >= 127 && code <= 159)) return true;
  }
  // Reached only when every code passed the range test.
  return HoldsUndecodableBytes(name);
}

}  // namespace pictograve
