// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_programs.h"

#include <sys/stat.h>

namespace pictograve::testing {

// The "#!/bin/sh" line goes first and a newline ends the body, so the last command is a complete
// line.
QByteArray ScriptImage(const QString& body) { return ("#!/bin/sh\n" + body + "\n").toUtf8(); }

QString WriteScript(const TempFolder& folder, const QString& name, const QString& body) {
  const QString path = folder.write(name, ScriptImage(body));
  ::chmod(path.toUtf8().constData(), 0700);
  return path;
}

// The bar is recorded on every call before deciding. The first periods_ calls return false at
// once. Later calls wait without a time limit, so `periods` pretended periods give periods+1
// records.
bool PretendedPeriods::waitForEnd(QProcess& process, int /*milliseconds*/) {
  if (bar_ != nullptr) seen.push_back({bar_->text(), bar_->value()});
  if (calls_++ < periods_) return false;
  process.waitForFinished(-1);
  return true;
}

}  // namespace pictograve::testing
