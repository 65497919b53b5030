#include "inputlist/link_loops.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "util/paths.h"

namespace pictograve {

bool IsLinkBackIntoItsAncestry(const QString& path) {
  QString link = path;
  while (link.endsWith(kPathSeparator) && link.size() > 1) link.chop(1);
  struct stat info{};
  if (::lstat(link.toUtf8().constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;

  const QString target = QFileInfo(link).canonicalFilePath();
  const QString holder = QFileInfo(GetParentFolder(link)).canonicalFilePath();
  if (target.isEmpty() || holder.isEmpty()) return false;
  if (target == holder || target == QString(kPathSeparator)) return true;
  return holder.startsWith(target + kPathSeparator);
}

}  // namespace pictograve
