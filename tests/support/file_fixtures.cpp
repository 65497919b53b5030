// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/file_fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "util/file_name_text.h"

namespace pictograve::testing {

// QTemporaryDir replaces XXXXXX with a unique part and creates the folder. By default it removes
// the folder and its contents when destroyed.
TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/pictograve-test-XXXXXX")) {}

QString TempFolder::file(const QString& relative) const { return path() + QLatin1Char('/') + relative; }

// Parent folders are made first. If the file cannot be opened, nothing is written, yet the path is
// still returned.
QString TempFolder::write(const QString& relative, const QByteArray& bytes) const {
  const QString target = file(relative);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  if (out.open(QIODevice::WriteOnly)) out.write(bytes);
  return target;
}

// mkpath makes every missing level, and an existing folder is left as it is.
QString TempFolder::makeFolder(const QString& relative) const {
  const QString target = file(relative);
  QDir().mkpath(target);
  return target;
}

namespace {

// mkdir -p on raw bytes.
void MakeRawFolders(const QByteArray& path) {
  // The search starts at 1 so the leading '/' is skipped. For "/t/a/b" this makes "/t", then
  // "/t/a", then "/t/a/b". mkdir errors, such as an existing folder, are ignored.
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
    ::mkdir(path.left(slash).constData(), 0755);
  }
  ::mkdir(path.constData(), 0755);
}

}  // namespace

QString TempFolder::writeNamed(const QByteArray& relative, const QByteArray& bytes) const {
  // The UTF-8 of the temporary path is joined to the raw bytes, so the name itself is never
  // re-encoded.
  const QByteArray target = path().toUtf8() + '/' + relative;
  // Only the parents are made. The last component becomes the file.
  MakeRawFolders(target.left(target.lastIndexOf('/')));
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    // A short write only warns, and the path is still returned.
    if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) qWarning("short write");
    ::close(fd);
  }
  return PathFromBytes(target);
}

QString TempFolder::makeFolderNamed(const QByteArray& relative) const {
  const QByteArray target = path().toUtf8() + '/' + relative;
  MakeRawFolders(target);
  return PathFromBytes(target);
}

QList<QByteArray> RawEntryNames(const QByteArray& folder) {
  QList<QByteArray> names;
  // A folder that cannot be opened gives an empty list.
  if (DIR* dir = ::opendir(folder.constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray name(entry->d_name);
      if (name != "." && name != "..") names.append(name);
    }
    ::closedir(dir);
  }
  // QByteArray compares bytes, so the order is byte order.
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray ReadBytes(const QString& path) {
  const int fd = ::open(PathToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
  // A missing or unreadable file gives the same empty result as an empty file.
  if (fd < 0) return {};
  QByteArray content;
  char buffer[65536];
  // Reads until end of file or the first error, keeping whatever was read so far.
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
  ::close(fd);
  return content;
}

void GiveUpRootFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // If capget fails, nothing is dropped and the program keeps the rights it has.
  if (syscall(SYS_capget, &header, data) != 0) return;
  // All three capabilities are numbered below 32, so they sit in the first of the two 32-bit
  // words.
  const unsigned dropped = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  // Clearing permitted as well as effective means they cannot be raised again. Clearing
  // inheritable keeps them from child programs.
  data[0].effective &= ~dropped;
  data[0].permitted &= ~dropped;
  data[0].inheritable &= ~dropped;
  syscall(SYS_capset, &header, data);
}

}  // namespace pictograve::testing
