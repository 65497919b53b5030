// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Puts the converter on disk for one run and takes it away again.
//
// Each run writes the converter into a new private folder inside the
// temporary folder (owner-only, unpredictable name) and runs it from there,
// so no file that was already on disk is ever executed. The file and its
// folder go away at the end of the run, also when the run is left by an
// exception.

#include <QByteArray>
#include <QString>

namespace pictograve {

inline constexpr auto kConverterFileName = "pictograve-convert";

// TEMP when set, else TMPDIR, else /tmp.
QString TemporaryFolder();

class ConverterDeployment {
 public:
  ConverterDeployment() = default;
  // Removes whatever is still deployed, quietly and without letting window
  // messages run.
  ~ConverterDeployment();
  ConverterDeployment(const ConverterDeployment&) = delete;
  ConverterDeployment& operator=(const ConverterDeployment&) = delete;

  // Lets window messages run, then writes the image as an owner-only
  // executable into a new private folder. Raises a run-time error when the
  // folder or the file cannot be made.
  void DeployConverter(const QByteArray& image);

  // Lets window messages run, then removes the converter file (a second
  // attempt follows a failed first one) and its folder.
  void RemoveConverter();

  // The deployed converter; "" when none is deployed.
  const QString& converterPath() const { return converterPath_; }

 private:
  void forget();

  QString folder_;
  QString converterPath_;
};

}  // namespace pictograve
