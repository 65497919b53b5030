// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Per-user text values under application "Velmarine", section
// "Pictograve Software", kept in one INI file in the user's configuration
// folder. Every write reaches the disk before the caller goes on; a read or
// write that fails raises a run-time error.

#include <QString>

namespace pictograve {

class SettingsStore {
 public:
  // The store in the user's configuration folder.
  SettingsStore();
  // The store inside the given folder (tests and benchmarks).
  explicit SettingsStore(const QString& configurationFolder);

  // The stored text; defaultText when the key holds no value. A stored empty
  // text reads back as empty.
  QString read(const QString& key, const QString& defaultText) const;
  void write(const QString& key, const QString& text);

  const QString& filePath() const { return filePath_; }

 private:
  QString filePath_;
};

}  // namespace pictograve
