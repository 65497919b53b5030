#pragma once
// The batch run behind "Start Creating Thumbnails".

#include <QString>
#include <functional>

namespace pictograve {

class InputList;
class PointerHost;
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

class BatchRun {
 public:
  explicit BatchRun(BatchRunControls controls) : controls_(std::move(controls)) {}

  void PushButton2_Click();
  bool IsConverting() const { return isConverting_; }

 private:
  BatchRunControls controls_;
  bool isConverting_ = false;
};

}  // namespace pictograve
