// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Small stand-ins for the converter, and a poll period that tests drive.

#include <QProcess>
#include <QString>
#include <vector>

#include "support/file_fixtures.h"
#include "thumbnails/shell_and_wait.h"
#include "util/progress_display.h"

namespace pictograve::testing {

// A shell script holding body, owner-only executable.
QByteArray ScriptImage(const QString& body);
QString WriteScript(const TempFolder& folder, const QString& name, const QString& body);

// Lets the first `periods` poll periods pass at once, as if the process were
// still running, then waits for it for real. Records the bar as each period
// begins: seen[k] is the bar after k periods.
class PretendedPeriods : public PollPeriod {
 public:
  struct Bar {
    QString text;
    int value;
  };
  explicit PretendedPeriods(int periods, const ProgressDisplay* bar = nullptr) : periods_(periods), bar_(bar) {}
  bool waitForEnd(QProcess& process, int milliseconds) override;

  std::vector<Bar> seen;

 private:
  int periods_;
  const ProgressDisplay* bar_;
  int calls_ = 0;
};

}  // namespace pictograve::testing
