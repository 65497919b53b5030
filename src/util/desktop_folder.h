// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace pictograve {

// The user's desktop folder followed by one separator. Raises run-time error 5
// when the desktop reports no folder.
QString GetDesktopFolder();

// The same rule for a location already looked up ("" when there is none).
QString DesktopFolderFromLocation(const QString& location);

}  // namespace pictograve
