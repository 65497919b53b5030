// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/link_loops.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "util/file_name_text.h"
#include "util/paths.h"

namespace pictograve {
namespace {

QString WithoutTrailingSeparators(QString path) {
  while (path.endsWith(kPathSeparator) && path.size() > 1) path.chop(1);
  return path;
}

// The path with every link resolved; "" when it cannot be resolved.
QString CanonicalPath(const QString& path) {
  const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(PathToBytes(path).constData(), nullptr), &::free);
  return resolved ? PathFromBytes(resolved.get()) : QString();
}

}  // namespace

bool IsLinkBackIntoItsAncestry(const QString& path) {
  const QString link = WithoutTrailingSeparators(path);
  struct stat info {};
  if (::lstat(PathToBytes(link).constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  const QString target = CanonicalPath(link);
  if (target.isEmpty()) return false;

  // Walk up the path as it is spelled, links and all, comparing the folder
  // behind each step with the link's target.
  QString ancestor = WithoutTrailingSeparators(GetParentFolder(link));
  while (!ancestor.isEmpty()) {
    const QString behind = CanonicalPath(ancestor);
    if (behind == target) return true;
    // The target also holds this ancestor: entering it climbs back up.
    if (!behind.isEmpty() && behind.startsWith(target == QString(kPathSeparator) ? target : target + kPathSeparator)) {
      return true;
    }
    if (ancestor == QString(kPathSeparator)) break;
    ancestor = WithoutTrailingSeparators(GetParentFolder(ancestor));
  }
  return false;
}

}  // namespace pictograve
