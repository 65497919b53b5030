#include "util/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "util/paths.h"

namespace pictograve {
namespace {

// Whether this user may write the file by its mode bits alone. The root
// override is left out on purpose: a file marked read-only reads as such.
bool WritableByMode(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (info.st_gid == ::getegid()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

}  // namespace

std::optional<int> GetFileAttributeWord(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QByteArray encoded = path.toUtf8();
  struct stat target{};
  if (::stat(encoded.constData(), &target) != 0) {
    // A dangling symbolic link is still an entry: describe the link itself.
    if (::lstat(encoded.constData(), &target) != 0) return std::nullopt;
  }
  struct stat entry{};
  const bool isLink = ::lstat(encoded.constData(), &entry) == 0 && S_ISLNK(entry.st_mode);

  int word = 0;
  if (!WritableByMode(target)) word |= file_attribute::kReadOnly;
  QString name = GetFileName(path);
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
