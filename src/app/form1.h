// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window, Form1: the hub that owns the input list, the size slider,
// the output-folder box and the progress bar, and whose events drive every
// operation of the program.

#include <QCursor>
#include <QWidget>
#include <optional>

#include "app/form1_layout.h"
#include "app/handler_entry.h"
#include "app/home_page.h"
#include "app/input_list_model.h"
#include "app/list_drag_reorder.h"
#include "app/program_ending_guard.h"
#include "app/text_progress_bar.h"
#include "thumbnails/batch_run.h"
#include "util/handler_context.h"
#include "util/pointer_host.h"

namespace pictograve {

class PointerFeedback;
class SettingsStore;
class UserInterface;

class Form1 : public QWidget, public PointerHost {
  Q_OBJECT

 public:
  // ui shows every dialog; settings is the store the window reads and writes;
  // applicationFolder holds the files shipped beside the executable; random
  // decides whether this start opens the home page.
  Form1(UserInterface& ui, SettingsStore& settings, QString applicationFolder, RandomSource random,
        QWidget* parent = nullptr);
  ~Form1() override;

  // Start-up: prepares the window and the remembered state. Run once, before
  // the window is shown.
  void Form_Load();

  // The main window's pointer kind (pointer_kind::...), as handlers read it.
  int pointerKind() const override { return pointerKind_; }
  void setPointerKind(int kind) override;
  // The list's own pointer: the drag picture while an item is being dragged,
  // the arrow after release.
  int listPointerKind() const { return listPointerKind_; }

  const QString& applicationTitle() const { return applicationTitle_; }
  const Form1Controls& controls() const { return controls_; }
  InputListModel& inputList() { return list_; }
  const ListDragReorder& listDrag() const { return drag_; }
  // The folder last chosen with the output-folder browse button.
  const QString& lastBrowsedFolder() const { return lastBrowsedFolder_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  HandlerContext handlerContext();
  void connectControls();
  void watchPointer();
  void applyPointers();

  // Handlers of the window's own controls.
  void PushButton4_Click();
  void PushButton5_Click();
  void PushButton7_Click();
  void Text1_Change();
  void Slider1_Change();
  void removeSelectedItem();
  void prepareListDrag();
  void listMouseMove(const QPoint& viewportPosition, const QPoint& screenPosition);
  void listMouseUp();

  ProgramEndingGuard ui_;
  SettingsStore& settings_;
  QString applicationFolder_;
  RandomSource random_;
  QString applicationTitle_;

  Form1Controls controls_;
  InputListModel list_;
  ListDragReorder drag_;
  ProgressBarDisplay progress_;
  BatchRun batchRun_;
  PointerFeedback* pointerFeedback_;
  ChangeEventRelay text1Change_;
  ChangeEventRelay slider1Change_;

  int pointerKind_ = pointer_kind::kDefault;
  std::optional<QCursor> handPicture_;
  int listPointerKind_ = pointer_kind::kDefault;
  std::optional<QCursor> dragPicture_;
  QString lastBrowsedFolder_;
};

}  // namespace pictograve
