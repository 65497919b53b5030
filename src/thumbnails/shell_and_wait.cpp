// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thumbnails/shell_and_wait.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "thumbnails/round_half_to_even.h"
#include "util/file_name_text.h"
#include "util/progress_display.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// The program's path: as given when it names a folder, else found on PATH;
// "" when it is found nowhere.
QString ProgramPath(const QString& program) {
  return program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
}

// The error number a start of this program would fail with, found before
// starting: the process object reports no system error of its own.
std::optional<int> StartErrorNumber(const QString& path) {
  if (path.isEmpty()) return error_number::kFileNotFound;
  const QByteArray encoded = PathToBytes(path);
  struct stat info {};
  if (::stat(encoded.constData(), &info) != 0) {
    return errno == EACCES ? error_number::kPermissionDenied : error_number::kFileNotFound;
  }
  if (S_ISDIR(info.st_mode) || ::access(encoded.constData(), X_OK) != 0) return error_number::kPermissionDenied;
  return std::nullopt;
}

// The program and its arguments as the bytes they stand for. The process
// object hands the child the UTF-8 form of each text, which names another
// file when a name's bytes are not UTF-8; for such a call the child starts
// the program itself, with these, just before the process object would. The
// list is made before the start: the child only reads it.
class ByteArguments {
 public:
  ByteArguments(const QString& program, const QStringList& arguments) {
    QStringList texts{program};
    texts += arguments;
    for (const QString& text : texts) {
      bytes_.push_back(PathToBytes(text));
      differs_ = differs_ || bytes_.back() != text.toUtf8();
    }
    for (QByteArray& argument : bytes_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
  }
  // True when some text's bytes are not its UTF-8 form.
  bool differFromUtf8() const { return differs_; }
  // In the child: replaces it with the program. Should that fail, the child
  // ends (code 127) rather than let the process object start the other name.
  void execute() const {
    ::execv(pointers_.front(), pointers_.data());
    ::_exit(kExecFailedCode);
  }

 private:
  static constexpr int kExecFailedCode = 127;
  std::vector<QByteArray> bytes_;
  std::vector<char*> pointers_;
  bool differs_ = false;
};

// How long a program asked to stop may take to tidy up before it is killed.
constexpr int kStopGraceMilliseconds = 2000;

// A process still running when the wait is left by an exception is stopped
// and reaped, so that nothing outlives the run that started it. It is asked
// first, so that our converter removes the unfinished file it was writing;
// one that does not end soon is killed.
class StopUnlessEnded {
 public:
  explicit StopUnlessEnded(QProcess& process) : process_(process) {}
  ~StopUnlessEnded() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (process_.waitForFinished(kStopGraceMilliseconds)) return;
    process_.kill();
    process_.waitForFinished(-1);
  }
  StopUnlessEnded(const StopUnlessEnded&) = delete;
  StopUnlessEnded& operator=(const StopUnlessEnded&) = delete;

 private:
  QProcess& process_;
};

int ExitCodeOf(const QProcess& process) {
  if (process.exitStatus() == QProcess::CrashExit) return 128 + process.exitCode();
  return process.exitCode();
}

void ShowWaiting(ProgressDisplay& bar, const QString& progressText, int progressValue, int itemCount, int polls) {
  const int waited = polls - kPollsBeforeWaitingText;
  const QString separator = progressText.isEmpty() ? QString() : QStringLiteral(", ");
  bar.setText(progressText + separator + QStringLiteral("Please wait.. ") + QString::number(waited));
  if (waited % kPollsPerNudge != 0 || itemCount <= 0) return;
  const double share = 100.0 / itemCount;
  const int step = RoundHalfToEven(share / 10);
  const int cap = RoundHalfToEven(share + progressValue - step);
  const double target = progressValue + static_cast<double>(waited) / kPollsPerNudge * step;
  const int value = target >= cap ? cap : RoundHalfToEven(target);
  bar.setValue(std::clamp(value, 0, 100));
}

}  // namespace

int ClampWindowStyle(std::optional<int> windowStyle) {
  if (!windowStyle || *windowStyle < 0 || *windowStyle > 6) return kDefaultWindowStyle;
  return *windowStyle;
}

bool ProcessPollPeriod::waitForEnd(QProcess& process, int milliseconds) {
  const QDeadlineTimer period(milliseconds);
  while (process.state() != QProcess::NotRunning && !period.hasExpired()) {
    process.waitForFinished(static_cast<int>(std::max<qint64>(1, period.remainingTime())));
  }
  return process.state() == QProcess::NotRunning;
}

int ShellAndWait(const ProgramCall& call, std::optional<int> windowStyle, ProgressDisplay* progressBar,
                 const QString& progressText, int progressValue, int itemCount, const WaitOptions& options) {
  // Our programs have no window here; the style is taken and checked all the same.
  [[maybe_unused]] const int style = ClampWindowStyle(windowStyle);
  const QString programPath = ProgramPath(call.program);
  if (const auto startError = StartErrorNumber(programPath)) return kStartErrorOffset + *startError;

  const ByteArguments byteArguments(programPath, call.arguments);
  QProcess process;
  process.setProgram(programPath);
  process.setArguments(call.arguments);
  if (byteArguments.differFromUtf8()) process.setChildProcessModifier([&byteArguments] { byteArguments.execute(); });
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(-1)) return kStartErrorOffset + error_number::kPathFileAccessError;
  const StopUnlessEnded stopper(process);

  ProcessPollPeriod realPeriod;
  PollPeriod& period = options.poll != nullptr ? *options.poll : realPeriod;
  int polls = 0;
  for (;;) {
    const bool ended = period.waitForEnd(process, kPollMilliseconds);
    LetWindowMessagesRun();
    if (ended) break;
    if (progressBar == nullptr) continue;
    ++polls;
    if (polls >= kPollsBeforeWaitingText) {
      ShowWaiting(*progressBar, progressText, progressValue, itemCount, polls);
      LetWindowMessagesRun();
    }
  }

  if (options.errorOutput != nullptr) *options.errorOutput = PathFromBytes(process.readAllStandardError());
  if (progressBar != nullptr) {
    progressBar->setText(progressText.isEmpty() ? QString::fromLatin1(kProgressRestingText) : progressText);
  }
  return ExitCodeOf(process);
}

}  // namespace pictograve
