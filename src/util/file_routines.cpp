// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/file_routines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "util/file_name_text.h"
#include "util/paths.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// Repeats the write after partial writes and after EINTR; any other failure returns false with
// errno still as write set it.
bool WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool CopyFileChecked(const QString& source, const QString& destination) {
  // Names that are empty or only whitespace count as not given.
  if (source.trimmed().isEmpty() || destination.trimmed().isEmpty()) return false;
  const QString from = NormalizeBackslashes(source);
  const QString to = NormalizeBackslashes(destination);
  if (!IsExistingFile(from) || !FolderExists(GetParentFolder(to))) return false;
  if (PathToBytes(to).contains('\0')) return false;

  std::error_code error;
  // Two names for one file, such as a hard link, answer false before any copy is tried.
  if (std::filesystem::equivalent(NativePath(from), NativePath(to), error)) return false;
  // Copying onto a symbolic link would overwrite whatever file it points to.
  if (std::filesystem::is_symlink(NativePath(to), error)) return false;
  // Success needs both a true result and an empty error code.
  return std::filesystem::copy_file(NativePath(from), NativePath(to), std::filesystem::copy_options::overwrite_existing,
                                    error) &&
         !error;
}

void WriteNewFile(const QByteArray& bytes, const QString& path) {
  LetWindowMessagesRun();
  if (FileExists(path)) return;
  const QByteArray encoded = PathToBytes(path);
  // A NUL would cut the name short and name another file.
  if (encoded.contains('\0')) throw RunTimeError(error_number::kPathFileAccessError);
  // O_EXCL makes the open fail if the name appeared since the check, so no existing file is ever
  // written; O_CLOEXEC keeps the descriptor out of started programs; 0666 is cut by the umask.
  const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return;  // appeared meanwhile: still an existing file
    throw RunTimeErrorFromErrno(errno);
  }
  if (!WriteAll(fd, bytes.constData(), bytes.size())) {
    // errno is saved before close and unlink can change it, and the partial file is removed before
    // raising.
    const int writeError = errno;
    ::close(fd);
    ::unlink(encoded.constData());
    throw RunTimeErrorFromErrno(writeError);
  }
  if (::close(fd) != 0) {
    // A failed close also removes the new file and raises its error.
    const int closeError = errno;
    ::unlink(encoded.constData());
    throw RunTimeErrorFromErrno(closeError);
  }
}

void RemoveFile(const QString& path) {
  LetWindowMessagesRun();
  if (path.isEmpty()) return;
  const QByteArray encoded = PathToBytes(path);
  if (encoded.contains('\0')) return;
  struct stat info {};
  // lstat examines the entry itself, so a link is unlinked rather than its target; missing entries
  // and folders are left alone.
  if (::lstat(encoded.constData(), &info) != 0 || S_ISDIR(info.st_mode)) return;
  if (::unlink(encoded.constData()) == 0) return;
  // The forced second attempt: clear the read-only mark, then delete again.
  ::chmod(encoded.constData(), info.st_mode | S_IWUSR);
  ::unlink(encoded.constData());
}

}  // namespace pictograve
