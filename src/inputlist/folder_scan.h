// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Collecting a folder tree level by level.

#include <QStringList>

namespace pictograve {

class UserInterface;

// Longest folder entry or subfolder name the scan accepts, less one.
inline constexpr qsizetype kMaxPathLength = 260;

// folderList holds folder paths that end in a separator. Appends every
// reachable subfolder below them, level by level: all children of the
// entries, then all grandchildren, and so on. Entries that can't be opened
// (no permission, gone) are removed silently; other errors are reported
// through ui and the scan goes on. Lets window messages run once per folder
// examined, per subfolder name read and per folder merged into the list.
void GetSubDirectories2016(QStringList& folderList, bool recurse, UserInterface& ui);

// True for the root folder, however many separators spell it.
bool IsRootFolder(const QString& folder);

}  // namespace pictograve
