// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "util/file_name_text.h"
#include "util/paths.h"
#include "util/write_permission.h"

namespace pictograve {
std::optional<int> GetFileAttributeWord(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QByteArray encoded = PathToBytes(path);
  // A NUL would end the name early, so stat would examine another entry.
  if (encoded.contains('\0')) return std::nullopt;
  struct stat target {};
  // stat follows links, so the bits describe the target; only for a dangling link does lstat stand
  // in.
  if (::stat(encoded.constData(), &target) != 0) {
    // A dangling symbolic link is still an entry: describe the link itself.
    if (::lstat(encoded.constData(), &target) != 0) return std::nullopt;
  }
  struct stat entry {};
  // A second lstat tells whether the path itself is a link, whatever it points to.
  const bool isLink = ::lstat(encoded.constData(), &entry) == 0 && S_ISLNK(entry.st_mode);

  int word = 0;
  // Read-only means the current user may not write the target by its mode bits and owners.
  if (!MayWriteByMode(target.st_mode, target.st_uid, target.st_gid, CurrentUserIdsFor(target.st_uid, target.st_gid))) {
    word |= file_attribute::kReadOnly;
  }
  QString name = GetFileName(path);
  // When no name comes back, the name is taken again with the last character dropped; "." and ".."
  // never count as hidden.
  if (name.isEmpty()) name = GetFileName(path.left(path.size() - 1));
  if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String("..")) {
    word |= file_attribute::kHidden;
  }
  if (S_ISDIR(target.st_mode)) word |= file_attribute::kDirectory;
  if (S_ISREG(target.st_mode)) word |= file_attribute::kArchive;
  if (isLink) word |= file_attribute::kReparsePoint;
  return word;
}

}  // namespace pictograve
