// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Starts one program and waits until it has ended, keeping the window alive
// and, when given the progress bar, telling the user that a long conversion
// is still running.

#include <QString>
#include <optional>

#include "thumbnails/converter_call.h"

class QProcess;

namespace pictograve {

class ProgressDisplay;

inline constexpr int kPollMilliseconds = 100;
// Periods before the waiting text appears, and between two nudges of the bar.
inline constexpr int kPollsBeforeWaitingText = 50;
inline constexpr int kPollsPerNudge = 150;
// A start failure returns this plus the run-time error number:
// 53 the program file is missing, 70 it may not be executed (no execute
// permission, or a folder), 75 the system refused to start it for another
// reason (for example a file that is not a program).
inline constexpr int kStartErrorOffset = -2147221504;
inline constexpr int kDefaultWindowStyle = 6;

// 0 hidden ... 6 minimised without focus; missing or outside 0..6 gives 6.
int ClampWindowStyle(std::optional<int> windowStyle);

// One poll period: waits until the process ends or the period is over.
class PollPeriod {
 public:
  virtual ~PollPeriod() = default;
  // True when the process has ended; returns as soon as it does.
  virtual bool waitForEnd(QProcess& process, int milliseconds) = 0;
};

// The real period: the wait ends at once when the process does.
class ProcessPollPeriod : public PollPeriod {
 public:
  bool waitForEnd(QProcess& process, int milliseconds) override;
};

struct WaitOptions {
  // The period to wait for; the real one when none is given.
  PollPeriod* poll = nullptr;
  // Receives what the program wrote to its error output.
  QString* errorOutput = nullptr;
};

// Returns the program's exit code (a program killed by signal S gives 128 + S),
// or kStartErrorOffset plus an error number when it could not be started; the
// bar is then not touched. With a bar, the waiting text follows the progress
// text after 50 periods, and the bar's value moves a tenth of a file's share
// every 150 periods, never into the next file's share and never past 100.
// When the program ends (ProgramEnding) during the wait, the process is
// stopped (asked, then killed if it does not end within two seconds) before
// the exception goes on.
int ShellAndWait(const ProgramCall& call, std::optional<int> windowStyle, ProgressDisplay* progressBar,
                 const QString& progressText, int progressValue, int itemCount, const WaitOptions& options = {});

}  // namespace pictograve
