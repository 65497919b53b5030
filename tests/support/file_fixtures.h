// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Temporary folders and files for tests, and a way to test permission rules
// when the tests run as root.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace pictograve::testing {

// A temporary folder whose path never ends in a separator.
class TempFolder {
 public:
  TempFolder();
  QString path() const { return dir_.path(); }
  // path() + "/" + relative
  QString file(const QString& relative) const;
  // Creates the file (and its folders) holding bytes; returns its path.
  QString write(const QString& relative, const QByteArray& bytes = "x") const;
  QString makeFolder(const QString& relative) const;
  // The same for a relative name given as raw bytes (any bytes but NUL): made
  // with plain system calls, so the names on disk are exactly these bytes.
  // Returns the path as the program spells it.
  QString writeNamed(const QByteArray& relative, const QByteArray& bytes = "x") const;
  QString makeFolderNamed(const QByteArray& relative) const;

 private:
  QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);

// The raw names in a folder given by its raw bytes, "." and ".." left out,
// sorted by bytes.
QList<QByteArray> RawEntryNames(const QByteArray& folder);

// Root may write anywhere; tests of permission rules drop the capabilities
// that allow it, for the rest of the test program.
void GiveUpRootFileOverrides();

}  // namespace pictograve::testing
