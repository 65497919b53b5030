// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Turning a collected folder list into input-list items: each folder's
// matching files, folder by folder, through the per-file tests.

#include <QString>
#include <QStringList>

namespace pictograve {

class ErrorTrap;
class InputList;

// Appends folder/name when it passes the per-file tests: the name does not
// begin with "~", the path opens as an existing file, and it is not exactly
// hidden + archive (34). Raises a run-time error when the file can't be
// examined.
void AppendIfAccepted(InputList& list, const QString& folder, const QString& name);

// For each folder (ending in a separator) of the collected list: lists its
// files matching pattern and appends those accepted. A failure is reported
// through trap and the loop goes on; without a trap the file or folder is
// skipped silently.
void AppendFilesOfFolders(InputList& list, const QStringList& folders, const QString& pattern, ErrorTrap* trap);

}  // namespace pictograve
