#include "inputlist/link_loops.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "util/paths.h"

namespace pictograve {
namespace {

QString WithoutTrailingSeparators(QString path) {
  while (path.endsWith(kPathSeparator) && path.size() > 1) path.chop(1);
  return path;
}

}  // namespace

bool IsLinkBackIntoItsAncestry(const QString& path) {
  const QString link = WithoutTrailingSeparators(path);
  struct stat info{};
  if (::lstat(link.toUtf8().constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  const QString target = QFileInfo(link).canonicalFilePath();
  if (target.isEmpty()) return false;

  // Walk up the path as it is spelled, links and all, comparing the folder
  // behind each step with the link's target.
  QString ancestor = WithoutTrailingSeparators(GetParentFolder(link));
  while (!ancestor.isEmpty()) {
    const QString behind = QFileInfo(ancestor).canonicalFilePath();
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
