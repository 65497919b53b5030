// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thumbnails/converter_call.h"

#include "util/paths.h"

namespace pictograve {
namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

QString OutputPathFor(const QString& outputFolder, const QString& inputPath) {
  // With folder "out" and input "a/b.jpg" the result is "out/b.jpg"; with folder "/" it is
  // "/b.jpg", with no doubled separator.
  const QString folder = outputFolder.endsWith(kPathSeparator) ? outputFolder : outputFolder + kPathSeparator;
  return folder + GetFileName(inputPath);
}

ProgramCall ConverterCall(const QString& converterPath, int percent, const QString& outputPath) {
  // With percent 25 the share is "25%", given twice: once for the width and once for the height.
  const QString share = QString::number(percent) + QLatin1Char('%');
  return {converterPath, {QStringLiteral("-resize"), share, share, QStringLiteral("--"), outputPath}};
}

QString CommandLineText(const ProgramCall& call) {
  QString text = Quoted(call.program);
  for (qsizetype i = 0; i < call.arguments.size(); ++i) {
    // Only the last argument, the file, is quoted; the program is quoted separately and the
    // options are written bare.
    const bool isFile = i == call.arguments.size() - 1;
    text += QLatin1Char(' ') + (isFile ? Quoted(call.arguments[i]) : call.arguments[i]);
  }
  return text;
}

}  // namespace pictograve
