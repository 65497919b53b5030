// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thumbnails/converter_deployment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/file_name_text.h"
#include "util/file_routines.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// Read, write and execute for the owner, and no access for the group or for others.
constexpr mode_t kOwnerOnlyProgram = S_IRWXU;

void WriteOwnerOnlyProgram(const QByteArray& image, const QByteArray& path) {
  // O_EXCL: the file must be the one we create, never one found there.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyProgram);
  if (fd < 0) throw RunTimeErrorFromErrno(errno);
  const char* data = image.constData();
  qsizetype left = image.size();
  // The mode given to open is reduced by the umask; fchmod sets it exactly.
  int failure = ::fchmod(fd, kOwnerOnlyProgram) == 0 ? 0 : errno;
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped, and a
  // write interrupted by a signal is tried again.
  while (failure == 0 && left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      failure = errno;
    } else {
      data += written;
      left -= written;
    }
  }
  // A close error is kept only when nothing failed before it, so the first error is the one
  // raised.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(path.constData());
    throw RunTimeErrorFromErrno(failure);
  }
}

}  // namespace

QString TemporaryFolder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const QString value = PathFromBytes(qgetenv(name));
    if (!value.isEmpty()) return value;
  }
  return QStringLiteral("/tmp");
}

// Unlink comes first because rmdir only removes an empty folder; failures of either call are
// ignored.
ConverterDeployment::~ConverterDeployment() {
  if (!converterPath_.isEmpty()) ::unlink(PathToBytes(converterPath_).constData());
  if (!folder_.isEmpty()) ::rmdir(PathToBytes(folder_).constData());
}

void ConverterDeployment::DeployConverter(const QByteArray& image) {
  LetWindowMessagesRun();
  // mkdtemp makes the folder owner-only with a name nobody can guess.
  QByteArray folderTemplate = PathToBytes(TemporaryFolder() + QStringLiteral("/pictograve-XXXXXX"));
  // mkdtemp replaces the XXXXXX in the buffer itself, so the template then holds the real folder
  // name.
  if (::mkdtemp(folderTemplate.data()) == nullptr) throw RunTimeErrorFromErrno(errno);
  folder_ = PathFromBytes(folderTemplate);
  const QString path = folder_ + QLatin1Char('/') + QLatin1String(kConverterFileName);
  WriteOwnerOnlyProgram(image, PathToBytes(path));
  // This is set only after a successful write, so a failed deploy leaves the path "" while folder_
  // is set, and the destructor still removes the folder.
  converterPath_ = path;
}

void ConverterDeployment::RemoveConverter() {
  if (!converterPath_.isEmpty()) {
    RemoveFile(converterPath_);
    RemoveFile(converterPath_);
  }
  // forget clears both paths, so the destructor has nothing left to do afterwards.
  forget();
}

void ConverterDeployment::forget() {
  // rmdir succeeds only on an empty folder, which is why the converter file is removed first.
  if (!folder_.isEmpty()) ::rmdir(PathToBytes(folder_).constData());
  folder_.clear();
  converterPath_.clear();
}

}  // namespace pictograve
