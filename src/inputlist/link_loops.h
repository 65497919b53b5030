// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace pictograve {

// True when path is a symbolic link to a folder that is already on the way
// to it: the folder behind one of the path's own ancestors. Entering such a
// link leads back into the tree being scanned; two of them in one tree double
// the paths at every level.
bool IsLinkBackIntoItsAncestry(const QString& path);

}  // namespace pictograve
