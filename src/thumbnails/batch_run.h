// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The batch run behind "Start Creating Thumbnails".

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "thumbnails/embedded_converter_image.h"
#include "thumbnails/run_summary.h"

namespace pictograve {

class ErrorTrap;
class InputList;
class PointerHost;
class PollPeriod;
class ProgressDisplay;
class UserInterface;

// The window state the run reads and drives.
struct BatchRunControls {
  InputList& list;
  // Text1's text, read when the run starts.
  std::function<QString()> outputFolder;
  // Slider1's value, read afresh for every file.
  std::function<int()> size;
  ProgressDisplay& progress;
  PointerHost& pointer;
  UserInterface& ui;
};

// What the run takes from outside the window; tests and benchmarks replace it.
struct BatchRunServices {
  // The converter program's bytes, written to disk for each run.
  std::function<QByteArray()> converterImage = EmbeddedConverterImage;
  // The converter wait's poll period; the real one when none is given.
  PollPeriod* poll = nullptr;
};

inline constexpr auto kMissingOutputFolderText = "Folder does not exist. Please select another folder.";

class BatchRun {
 public:
  explicit BatchRun(BatchRunControls controls, BatchRunServices services = {})
      : controls_(std::move(controls)), services_(std::move(services)) {}

  // For every entry, in list order: copies the file into the output folder
  // and has the converter shrink the copy there. Ends with "Done.", followed
  // by the failed files and their reasons when some failed.
  void PushButton2_Click();
  bool IsConverting() const { return isConverting_; }

 private:
  void convertEntry(int entry, const QString& outputFolder, const QString& converterPath, ErrorTrap& trap,
                    std::vector<FailedFile>& failures);

  BatchRunControls controls_;
  BatchRunServices services_;
  bool isConverting_ = false;
};

}  // namespace pictograve
