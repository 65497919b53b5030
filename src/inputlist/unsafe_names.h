// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace pictograve {

// True when a folder name holds a character the scan will not enter: a code
// below 32 or from 127 to 159, or bytes that are no character at all (the
// name is not UTF-8). A "?" is an ordinary character.
bool HasUnsafeCharacters(const QString& name);

}  // namespace pictograve
