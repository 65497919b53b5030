// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thumbnails/batch_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "inputlist/input_list.h"
#include "thumbnails/converter_call.h"
#include "thumbnails/converter_deployment.h"
#include "thumbnails/round_half_to_even.h"
#include "thumbnails/shell_and_wait.h"
#include "util/error_trap.h"
#include "util/file_name_text.h"
#include "util/file_routines.h"
#include "util/identity.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/pointer_host.h"
#include "util/progress_display.h"
#include "util/user_interface.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// The line numbers the error report shows: the run's steps, with the steps
// for one file numbered 71 to 79.
namespace line {
constexpr int kMissingFolderMessage = 4;
constexpr int kBusyPointer = 5;
constexpr int kDeployConverter = 6;
constexpr int kFileBusyPointer = 71;
constexpr int kFileProgressValue = 72;
constexpr int kReadEntry = 73;
constexpr int kFileProgressText = 74;
constexpr int kLetMessagesRun = 75;
constexpr int kTakeFileName = 76;
constexpr int kCopyFile = 77;
constexpr int kBuildCommand = 78;
constexpr int kConvertCopy = 79;
constexpr int kRemoveConverter = 8;
constexpr int kDefaultPointer = 9;
constexpr int kResetProgress = 10;
constexpr int kDoneMessage = 11;
}  // namespace line

// Clears the run's flag on every way out, exceptions included.
class ConvertingFlag {
 public:
  // Window messages run during the run, so a second click can arrive while it is going; the flag
  // set here makes that click return at once.
  explicit ConvertingFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ConvertingFlag() { flag_ = false; }
  ConvertingFlag(const ConvertingFlag&) = delete;
  ConvertingFlag& operator=(const ConvertingFlag&) = delete;

 private:
  bool& flag_;
};

bool IsSameFile(const QString& first, const QString& second) {
  std::error_code error;
  return std::filesystem::equivalent(NativePath(first), NativePath(second), error);
}

void ShowMessage(UserInterface& ui, const QString& text) {
  ui.messageBox(text, identity::kApplicationTitle, MessageButtons::Ok, MessageIcon::None, MessageAnswer::Ok);
}

}  // namespace

void BatchRun::PushButton2_Click() {
  if (isConverting_) return;
  // The flag is set before the early returns below, and the destructor clears it on each of them.
  const ConvertingFlag converting(isConverting_);
  ErrorTrap trap(controls_.ui, location::Form1HandlerTag("PushButton2_Click"));
  InputList& list = controls_.list;

  // An empty list ends the run with no message and no change to the pointer or the bar.
  if (list.count() == 0) return;
  const QString outputFolder = controls_.outputFolder();
  // The folder is checked before anything is deployed, so a missing folder leaves nothing on disk
  // to remove.
  if (!FolderExists(outputFolder)) {
    trap.step(line::kMissingFolderMessage,
              [&] { ShowMessage(controls_.ui, QString::fromLatin1(kMissingOutputFolderText)); });
    return;
  }

  trap.step(line::kBusyPointer, [&] { controls_.pointer.setPointerKind(pointer_kind::kBusy); });
  // If a step below throws out of the run, this object's destructor still removes the converter
  // and its folder.
  ConverterDeployment deployment;
  trap.step(line::kDeployConverter, [&] { deployment.DeployConverter(services_.converterImage()); });

  // The count is fixed here, so entries appended during the run are not processed: with 5 entries
  // at the start and 2 added later, only the first 5 are visited.
  const int fileCount = list.count();
  int filesVisited = 0;
  std::vector<FailedFile> failures;
  // Entries removed during the run shorten it: it ends with the list.
  for (int entry = 1; entry <= fileCount && entry <= list.count(); ++entry) {
    // The summary uses the entries actually reached, not the count at the start, so a run
    // shortened by removals reports only the files it visited.
    ++filesVisited;
    convertEntry(entry, outputFolder, deployment.converterPath(), trap, failures);
  }

  // Removed here on the normal path, before the closing message; the destructor only covers the
  // exceptional exits.
  trap.step(line::kRemoveConverter, [&] { deployment.RemoveConverter(); });
  trap.step(line::kDefaultPointer, [&] { controls_.pointer.setPointerKind(pointer_kind::kDefault); });
  trap.step(line::kResetProgress, [&] {
    controls_.progress.setValue(0);
    controls_.progress.setText(QString::fromLatin1(kProgressRestingText));
  });
  trap.step(line::kDoneMessage, [&] { ShowMessage(controls_.ui, RunSummaryText(filesVisited, failures)); });
}

// Each step goes through the trap, so a failing step skips its own work, and the strings below
// stay "" until their steps succeed.
void BatchRun::convertEntry(int entry, const QString& outputFolder, const QString& converterPath, ErrorTrap& trap,
                            std::vector<FailedFile>& failures) {
  InputList& list = controls_.list;
  ProgressDisplay& bar = controls_.progress;
  QString inputPath;
  QString outputPath;
  ProgramCall call;

  trap.step(line::kFileBusyPointer, [&] { controls_.pointer.setPointerKind(pointer_kind::kBusy); });
  trap.step(line::kFileProgressValue, [&] {
    // The share uses the list's current count: entry 1 of 8 gives 12.5, which rounds to 12, and
    // entry 3 of 8 gives 37.5, which rounds to 38. The clamp keeps the value within the bar's 0 to
    // 100.
    const double share = static_cast<double>(entry) / list.count() * 100;
    bar.setValue(std::clamp(RoundHalfToEven(share), 0, 100));
  });
  trap.step(line::kReadEntry, [&] { inputPath = list.text(entry); });
  trap.step(line::kFileProgressText,
            [&] { bar.setText(QStringLiteral("Processing: ") + ReadablePath(GetFileName(inputPath))); });
  trap.step(line::kLetMessagesRun, [&] { LetWindowMessagesRun(); });
  // Only the file name is kept, so two inputs with the same name in different folders get the same
  // output path.
  trap.step(line::kTakeFileName, [&] { outputPath = OutputPathFor(outputFolder, inputPath); });

  // The failure is recorded with the input path as read, even when a later step fails.
  auto fail = [&](const QString& reason) { failures.push_back({inputPath, reason}); };
  bool copied = false;
  trap.step(line::kCopyFile, [&] {
    // Copying onto itself and shrinking the result would shrink the user's original.
    if (IsSameFile(inputPath, outputPath)) {
      fail(QStringLiteral("it is the output file itself; the original is left as it is"));
      return;
    }
    // If this step raises an error, copied stays false and the entry ends below.
    copied = CopyFileChecked(inputPath, outputPath);
    if (!copied) fail(QStringLiteral("it could not be copied into the output folder"));
  });
  // This return also keeps the removal at the end away from the input itself when the input was
  // its own output path.
  if (!copied) return;

  bool converted = false;
  trap.step(line::kBuildCommand, [&] { call = ConverterCall(converterPath, controls_.size(), outputPath); });
  bool finished = false;
  try {
    finished = trap.step(line::kConvertCopy, [&] {
      QString errorOutput;
      const int exitCode =
          ShellAndWait(call, 0, &bar, bar.text(), bar.value(), list.count(), {services_.poll, &errorOutput});
      // Only exit code 0 counts as converted; any other code takes its reason from the converter's
      // error output.
      converted = exitCode == 0;
      if (!converted) fail(ConversionFailureReason(exitCode, errorOutput, outputPath));
    });
  } catch (const ProgramEnding&) {
    // The window closed and the converter was stopped: the copy is still
    // full size. No window messages run any more, so it goes without them.
    std::error_code ignored;
    // The error_code form never throws, so the ProgramEnding being handled is not replaced by a
    // file error.
    std::filesystem::remove(NativePath(outputPath), ignored);
    // Rethrown so the whole run stops; unwinding then clears the converting flag and removes the
    // deployed converter.
    throw;
  }
  if (!finished) fail(QStringLiteral("the conversion was interrupted by an error"));
  // A full-size copy left behind would pass for a thumbnail.
  if (!converted) RemoveFile(outputPath);
}

}  // namespace pictograve
