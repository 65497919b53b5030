// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "inputlist/file_pattern.h"
#include "util/file_name_text.h"
#include "util/paths.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

// Closes the folder whenever an OpenFolder goes out of scope, on return and on a throw alike.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, DirCloser>;

// Adds a separator only if one is missing, so "F" and "F/" give the same prefix.
QString WithSeparator(const QString& folder) {
  return folder.endsWith(kPathSeparator) ? folder : folder + kPathSeparator;
}

// DT_DIR is taken as it stands. Links and unknown types need stat, which follows links, so a link
// to a folder counts. A failed stat, as for a broken link, counts as no folder. Every other type
// is not a folder.
bool IsFolderEntry(const QByteArray& folderBytes, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  const QByteArray path = folderBytes + entry.d_name;
  return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Names are ordered case-insensitively first. Names equal apart from case fall back to a plain
// comparison, so the order is fixed: "b", "a", "A" sort to "A", "a", "b".
void SortNamesForListing(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
}

// A folder that won't open gives an empty list and raises nothing. For each entry, the pattern is
// tested first, as it needs no file-system call, and IsExistingFile runs on the full path only for
// names that pass.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern) {
  const QString prefix = WithSeparator(folder);
  QStringList names;
  OpenFolder dir(::opendir(PathToBytes(prefix).constData()));
  if (!dir) return names;
  names.reserve(100);
  const FilePattern matcher(pattern);
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_type == DT_DIR) continue;  // saves a look-up: folders are never listed
    const QString name = PathFromBytes(entry->d_name);
    if (matcher.matches(name) && IsExistingFile(prefix + name)) names.append(name);
  }
  SortNamesForListing(names);
  return names;
}

QStringList ListSubfolderNames(const QString& folder) {
  const QByteArray folderBytes = PathToBytes(WithSeparator(folder));
  OpenFolder dir(::opendir(folderBytes.constData()));
  // errno picks the error: EACCES or EPERM raises permission denied, ENOENT or ENOTDIR raises path
  // not found, and any other value is passed on.
  if (!dir) {
    if (errno == EACCES || errno == EPERM) throw RunTimeError(error_number::kPermissionDenied);
    if (errno == ENOENT || errno == ENOTDIR) throw RunTimeError(error_number::kPathNotFound);
    throw RunTimeErrorFromErrno(errno);
  }
  QStringList names;
  errno = 0;
  // readdir returns null both at the end and on a failure. Either way the loop stops, and the
  // names read so far are sorted and returned.
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsFolderEntry(folderBytes, *entry)) names.append(PathFromBytes(entry->d_name));
    errno = 0;
  }
  SortNamesForListing(names);
  return names;
}

}  // namespace pictograve
