// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Run-time errors: a number and a description, raised as exceptions and
// trapped by the handlers (see error_trap.h).

#include <QString>
#include <exception>
#include <string>

namespace pictograve {

namespace error_number {
inline constexpr int kInvalidArgument = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kFileDialogBufferTooSmall = 20476;
}  // namespace error_number

// The classic description of an error number ("" for numbers without one).
QString StandardErrorDescription(int number);

class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int number);
  RunTimeError(int number, QString description);

  int number() const noexcept { return number_; }
  const QString& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string what_;
};

// The run-time error that matches an errno value from a failed file call.
RunTimeError RunTimeErrorFromErrno(int errnoValue);

}  // namespace pictograve
