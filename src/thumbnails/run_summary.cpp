#include "thumbnails/run_summary.h"

#include <QStringList>
#include <algorithm>

#include "thumbnails/shell_and_wait.h"
#include "util/runtime_error.h"

namespace pictograve {

QString RunSummaryText(int fileCount, const std::vector<FailedFile>& failures) {
  QString text = QStringLiteral("Done.");
  if (failures.empty()) return text;
  text += QStringLiteral("\n\n%1 of %2 %3 failed:")
              .arg(failures.size())
              .arg(fileCount)
              .arg(fileCount == 1 ? QStringLiteral("file") : QStringLiteral("files"));
  const int named = std::min<int>(kFailedFilesNamed, static_cast<int>(failures.size()));
  for (int i = 0; i < named; ++i) {
    text += QLatin1Char('\n') + failures[i].inputPath + QStringLiteral(": ") + failures[i].reason;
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
  // The converter's own line names the file; anything else it printed is
  // kept only when that line is missing.
  const QString ownPrefix = convertedFile + QStringLiteral(": ");
  QString lastLine;
  for (const QString& line : errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(ownPrefix)) return trimmed.mid(ownPrefix.size());
    if (!trimmed.isEmpty()) lastLine = trimmed;
  }
  if (!lastLine.isEmpty()) return lastLine;
  return QStringLiteral("the converter ended with code %1").arg(exitCode);
}

}  // namespace pictograve
