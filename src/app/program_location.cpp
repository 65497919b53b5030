// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/program_location.h"

#include <QCoreApplication>
#include <filesystem>
#include <system_error>

#include "util/file_name_text.h"

namespace pictograve {

QString ApplicationFolder() {
  std::error_code error;
  // Linux names the running executable by its bytes here; elsewhere the
  // toolkit's answer stands.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !executable.has_parent_path()) return QCoreApplication::applicationDirPath();
  return PathFromBytes(QByteArrayView(executable.parent_path().native()));
}

QString WorkingFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? QString() : PathFromBytes(QByteArrayView(folder.native()));
}

QStringList ArgumentsFromBytes(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(PathFromBytes(QByteArrayView(argv[i])));
  return arguments;
}

}  // namespace pictograve
