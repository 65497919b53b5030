// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/paths.h"

#include <sys/stat.h>

#include "util/file_name_text.h"

namespace pictograve {
namespace {

// Copies the text one character at a time, and after a separator that is followed by another it
// skips that second one. So "a//b" becomes "a/b", while "a///b" becomes "a//b", because the third
// separator is looked at afresh.
QString CollapseDoubledSeparators(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    result.append(text[i]);
    if (text[i] == kPathSeparator && i + 1 < text.size() && text[i + 1] == kPathSeparator) ++i;
  }
  return result;
}

// Fills info only when the path can be examined; an empty path never reaches stat.
bool StatPath(const QString& path, struct stat& info) {
  if (path.isEmpty()) return false;
  const QByteArray encoded = PathToBytes(path);
  // A NUL byte would end the C string early, so stat would examine a shorter, different name; such
  // a path counts as absent instead.
  if (encoded.contains('\0')) return false;
  return ::stat(encoded.constData(), &info) == 0;
}

}  // namespace

QString GetParentFolder(const QString& path) {
  const qsizetype last = path.lastIndexOf(kPathSeparator);
  // Keeps the separator, e.g. "/a/b.jpg" gives "/a/".
  return last < 0 ? QString() : path.left(last + 1);
}

QString GetFileName(const QString& path) {
  const qsizetype last = path.lastIndexOf(kPathSeparator);
  return last < 0 ? path : path.mid(last + 1);
}

QString NormalizeBackslashes(const QString& path) {
  // Only a path that starts with a separator has its leading run cut to one, e.g. "///a//b" gives
  // firstName 3 and then "/" + "a/b" = "/a/b".
  if (path.isEmpty() || path[0] != kPathSeparator) return CollapseDoubledSeparators(path);
  qsizetype firstName = 0;
  while (firstName < path.size() && path[firstName] == kPathSeparator) ++firstName;
  return QString(kPathSeparator) + CollapseDoubledSeparators(path.mid(firstName));
}

bool FileExists(const QString& path) {
  struct stat info {};
  // Succeeds for folders and any other kind of entry too.
  return StatPath(path, info);
}

bool IsExistingFile(const QString& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool FolderExists(const QString& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

}  // namespace pictograve
