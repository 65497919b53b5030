// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/settings_store.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "util/identity.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

QString StoreFileIn(const QString& folder) {
  const QString& maker = identity::kSettingsApplication;
  // The application name is used twice, once for the sub-folder and once for the file name.
  return folder + QLatin1Char('/') + maker + QLatin1Char('/') + maker + QStringLiteral(".ini");
}

void ThrowOnFailure(const QSettings& settings) {
  // Any QSettings status other than NoError, whether access or format, becomes error 75.
  if (settings.status() != QSettings::NoError) throw RunTimeError(error_number::kPathFileAccessError);
}

}  // namespace

SettingsStore::SettingsStore()
    : SettingsStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) {}

SettingsStore::SettingsStore(const QString& configurationFolder) : filePath_(StoreFileIn(configurationFolder)) {}

QString SettingsStore::read(const QString& key, const QString& defaultText) const {
  const QFileInfo file(filePath_);
  // A missing file is not an error and reads as defaults. Only a path that exists but is a folder
  // or is unreadable is refused before QSettings opens it.
  if (file.exists() && (!file.isFile() || !file.isReadable())) {
    throw RunTimeError(error_number::kPathFileAccessError);
  }
  QSettings settings(filePath_, QSettings::IniFormat);
  ThrowOnFailure(settings);
  settings.beginGroup(identity::kInternalProductName);
  const QVariant value = settings.value(key);
  // An absent key gives an invalid value. A key stored as "" is valid and returns "", not
  // defaultText.
  if (!value.isValid()) return defaultText;
  return value.toString();
}

void SettingsStore::write(const QString& key, const QString& text) {
  QSettings settings(filePath_, QSettings::IniFormat);
  ThrowOnFailure(settings);
  settings.beginGroup(identity::kInternalProductName);
  settings.setValue(key, text);
  settings.endGroup();
  // sync writes the file now, so the status check after it catches a failed write before the
  // caller goes on.
  settings.sync();
  ThrowOnFailure(settings);
}

}  // namespace pictograve
