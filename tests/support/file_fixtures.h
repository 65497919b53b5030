#pragma once
// Temporary folders and files for tests, and a way to test permission rules
// when the tests run as root.

#include <QByteArray>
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

 private:
  QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);

// Root may write anywhere; tests of permission rules drop the capabilities
// that allow it, for the rest of the test program.
void GiveUpRootFileOverrides();

}  // namespace pictograve::testing
