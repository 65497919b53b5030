// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thumbnails/run_summary.h"

#include <QStringList>
#include <algorithm>

#include "thumbnails/shell_and_wait.h"
#include "util/file_name_text.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

// The path as the converter may write it at the start of its line: as it is,
// or with its control characters escaped as \n, \t and \xHH (hex digits in
// either case), its backslashes kept or doubled.
QStringList ConverterFileNameForms(const QString& path) {
  QStringList forms{path};
  for (const bool upperHex : {false, true}) {
    for (const bool doubledBackslash : {false, true}) {
      QString escaped;
      for (const QChar c : path) {
        const char16_t code = c.unicode();
        if (code == '\n') {
          escaped += QStringLiteral("\\n");
        } else if (code == '\t') {
          escaped += QStringLiteral("\\t");
        } else if (code < 0x20 || code == 0x7F) {
          const QString hex = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'));
          escaped += QStringLiteral("\\x") + (upperHex ? hex.toUpper() : hex);
        } else if (code == '\\' && doubledBackslash) {
          escaped += QStringLiteral("\\\\");
        } else {
          escaped += c;
        }
      }
      forms.append(escaped);
    }
  }
  forms.removeDuplicates();
  return forms;
}

}  // namespace

QString RunSummaryText(int fileCount, const std::vector<FailedFile>& failures) {
  QString text = QStringLiteral("Done.");
  if (failures.empty()) return text;
  text += QStringLiteral("\n\n%1 of %2 %3 failed:")
              .arg(failures.size())
              .arg(fileCount)
              .arg(fileCount == 1 ? QStringLiteral("file") : QStringLiteral("files"));
  const int named = std::min<int>(kFailedFilesNamed, static_cast<int>(failures.size()));
  for (int i = 0; i < named; ++i) {
    text += QLatin1Char('\n') + ReadablePath(failures[i].inputPath) + QStringLiteral(": ") + failures[i].reason;
  }
  if (failures.size() > static_cast<size_t>(named)) {
    text += QStringLiteral("\nand %1 more.").arg(failures.size() - named);
  }
  return text;
}

QString ConversionFailureReason(int exitCode, const QString& errorOutput, const QString& convertedFile) {
  if (exitCode < 0) {
    const int number = exitCode - kStartErrorOffset;
    return QStringLiteral("the converter could not be started (%1)").arg(StandardErrorDescription(number));
  }
  // Only the converter's own line for this file gives a reason: anything else
  // it printed (a usage text, another file's line) says nothing about it.
  const QStringList ownPrefixes = ConverterFileNameForms(convertedFile);
  for (const QString& line : errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    for (const QString& prefix : ownPrefixes) {
      if (line.startsWith(prefix + QStringLiteral(": "))) return line.mid(prefix.size() + 2).trimmed();
    }
  }
  return QStringLiteral("the converter ended with code %1").arg(exitCode);
}

}  // namespace pictograve
