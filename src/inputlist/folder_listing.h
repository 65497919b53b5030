// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reading one folder: its matching file names, or its subfolder names.

#include <QString>
#include <QStringList>

namespace pictograve {

// The names (no folder part) of the files in folder that match the wildcard
// pattern, hidden ones included, folders never. The folder may end in a
// separator or not. A folder that can't be read lists nothing. Never lets
// window messages run, so one listing is never interleaved with another.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern);

// The names of the folders inside folder (symbolic links to folders
// included), "." and ".." among them. Raises run-time error 70 when the
// folder may not be read and 76 when it is not there (any longer); a failure
// part way keeps the names read so far.
QStringList ListSubfolderNames(const QString& folder);

// Listings come in name order, letter case aside, as a file manager shows
// them, rather than in the file system's own order.
void SortNamesForListing(QStringList& names);

}  // namespace pictograve
