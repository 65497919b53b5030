// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/runtime_error.h"

#include <cerrno>

namespace pictograve {

// Any number not listed here, including 0, gives an empty description.
QString StandardErrorDescription(int number) {
  switch (number) {
    case error_number::kInvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case error_number::kOverflow: return QStringLiteral("Overflow");
    case error_number::kSubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case error_number::kTypeMismatch: return QStringLiteral("Type mismatch");
    case error_number::kFileNotFound: return QStringLiteral("File not found");
    case error_number::kFileAlreadyExists: return QStringLiteral("File already exists");
    case error_number::kDiskFull: return QStringLiteral("Disk full");
    case error_number::kPermissionDenied: return QStringLiteral("Permission denied");
    case error_number::kPathFileAccessError: return QStringLiteral("Path/File access error");
    case error_number::kPathNotFound: return QStringLiteral("Path not found");
    case error_number::kFileDialogBufferTooSmall: return QStringLiteral("The file name buffer is too small");
    default: return {};
  }
}

// E.g. RunTimeError(53) gets "File not found" and what() gives "53: File not found"; a number
// without a description gives "N: ".
RunTimeError::RunTimeError(int number) : RunTimeError(number, StandardErrorDescription(number)) {}

RunTimeError::RunTimeError(int number, QString description) : number_(number), description_(std::move(description)) {
  // Built once here so that what() can return a pointer that stays valid for as long as the error
  // object lives.
  what_ = std::to_string(number_) + ": " + description_.toStdString();
}

RunTimeError RunTimeErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    // A missing name becomes 53, while a path part that is not a folder becomes 76.
    case ENOENT: return RunTimeError(error_number::kFileNotFound);
    case ENOTDIR: return RunTimeError(error_number::kPathNotFound);
    case EACCES:
    case EPERM:
    // Refusals by mode, by privilege and by a read-only file system all report 70.
    case EROFS: return RunTimeError(error_number::kPermissionDenied);
    case EEXIST: return RunTimeError(error_number::kFileAlreadyExists);
    case ENOSPC:
    // A full disk and an exhausted quota both report 61.
    case EDQUOT: return RunTimeError(error_number::kDiskFull);
    // Every other errno value falls back to the general access error 75, so the caller always gets
    // an error that has a description.
    default: return RunTimeError(error_number::kPathFileAccessError);
  }
}

}  // namespace pictograve
