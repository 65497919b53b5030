// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QDir>

#include "support/file_fixtures.h"
#include "util/runtime_error.h"
#include "util/settings_store.h"

namespace pictograve {
namespace {

using testing::TempFolder;

TEST(SettingsStore, AbsentKeysGiveTheDefaultAndEmptyTextStaysEmpty) {
  TempFolder temp;
  // The store lives under the given folder; filePath at 507 shows the file sits in a subfolder of
  // it.
  SettingsStore store(temp.path());
  EXPECT_EQ(store.read("SliderValue", "40"), "40");
  store.write("Text1", "");
  // Empty text written earlier comes back empty through a new store, not replaced by the default.
  EXPECT_EQ(SettingsStore(temp.path()).read("Text1", "/desk/"), "");
  EXPECT_EQ(store.filePath(), temp.path() + "/Velmarine/Velmarine.ini");
}

TEST(SettingsStore, ValuesRoundTripExactlyThroughTheDisk) {
  TempFolder temp;
  QString everyCode;
  // Codes 1 to 255 bring control characters, quotes and high Latin-1 codes into a single value;
  // zero is left out.
  for (int code = 1; code <= 255; ++code) everyCode += QChar(code);
  // These values could be read by an INI format as numbers, paths, lists, variant markers, padded
  // text, line breaks, quoting, comments, keys, sections or booleans, and each must come back
  // unchanged.
  const QStringList values = {"40",
                              "/home/u/Desktop/",
                              "a, b, c",
                              "@Variant(x)",
                              "  spaced  ",
                              "line\r\nbreak\ttab",
                              "\"quoted\"; semicolon = equals [x]",
                              QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f/\xc3\xa9t\xc3\xa9"),
                              "true",
                              everyCode};
  int n = 0;
  for (const QString& value : values) {
    const QString key = QStringLiteral("Key%1").arg(n++);
    SettingsStore(temp.path()).write(key, value);
    // A fresh store reads the file anew: the write reached the disk.
    EXPECT_EQ(SettingsStore(temp.path()).read(key, "default"), value) << key.toStdString();
  }
  // Writing an existing key again replaces its value.
  SettingsStore(temp.path()).write("Key0", "41");
  EXPECT_EQ(SettingsStore(temp.path()).read("Key0", ""), "41");
}

TEST(SettingsStore, KeepsItsValuesInTheProductSection) {
  TempFolder temp;
  SettingsStore(temp.path()).write("Extension", "jpg");
  const QByteArray text = testing::ReadBytes(temp.path() + "/Velmarine/Velmarine.ini");
  // The section name appears in the file percent-encoded, its space written as %20.
  EXPECT_TRUE(text.contains("[Pictograve%20Software]")) << text.toStdString();
  EXPECT_TRUE(text.contains("Extension=jpg")) << text.toStdString();
}

TEST(SettingsStore, FailedReadsAndWritesRaiseRunTimeErrors) {
  TempFolder temp;
  // A folder where the file should be: it can be neither read nor written.
  QDir().mkpath(temp.path() + "/Velmarine/Velmarine.ini");
  SettingsStore store(temp.path());
  // Both writing and reading throw, rather than one of them quietly returning the default.
  EXPECT_THROW(store.write("Text1", "x"), RunTimeError);
  EXPECT_THROW(store.read("Text1", "x"), RunTimeError);
}

}  // namespace
}  // namespace pictograve
